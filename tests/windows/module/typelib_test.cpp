// The type library in the module, read back through the platform's own type-library services:
// the library's attributes, its 22 type descriptions in order, and what each declares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "platform/module_ids.h"
#include "platform/typelib.h"
#include "tests/windows/module/module_file.h"

namespace {

// The stamps differ only in their first field. This one carries the lowest value, to which the
// test sets the others before it compares.
constexpr GUID kWidlStamp = {0xDE77BA63, 0x517C, 0x11D1, {0xA2, 0xDA, 0x00, 0x00, 0xF8, 0x77, 0x3C, 0xE9}};
// The library id of stdole2, the standard library from which IUnknown and GUID are imported.
constexpr GUID kStdole2 = {0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Owns what the type-library services hand out.
struct Bstr {
    // Its address is passed as an output parameter. Use an object for one call only, since a
    // second would overwrite the text without freeing it.
    BSTR text = nullptr;
    ~Bstr() { SysFreeString(text); }
    // A null BSTR stands for the empty string by convention. The length comes from the BSTR
    // itself, so embedded NULs are kept.
    std::wstring Text() const { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }
};

std::wstring GuidText(const GUID& guid) {
    // A GUID in braces takes 38 characters and a terminator, which fits in 40.
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

// Without a member id this is the name of the type itself. If the lookup fails the name is empty.
std::wstring Name(ITypeInfo* info, MEMBERID member = MEMBERID_NIL) {
    Bstr name;
    info->GetDocumentation(member, &name.text, nullptr, nullptr, nullptr);
    return name.Text();
}

// One line per member: methods with their parameters, fields, constants with their values,
// implemented interfaces with their flags.
std::vector<std::wstring> Members(ITypeInfo* info, const TYPEATTR& attr) {
    std::vector<std::wstring> members;
    // Limited to coclasses, because an interface lists its base here as well. The base is checked
    // separately in the test of the type order.
    for (UINT i = 0; i < attr.cImplTypes && attr.typekind == TKIND_COCLASS; ++i) {
        HREFTYPE ref;
        ComRef<ITypeInfo> implemented;
        INT flags = 0;
        // Two steps: the index gives a reference that means something only to this type
        // description, which then resolves it to the interface.
        info->GetRefTypeOfImplType(i, &ref);
        info->GetRefTypeInfo(ref, implemented.Out());
        info->GetImplTypeFlags(i, &flags);
        // Compares the flags as a whole, so an interface that is default and also a source would
        // not be marked.
        members.push_back(Name(implemented.get()) + (flags == IMPLTYPEFLAG_FDEFAULT ? L" default" : L""));
    }
    for (UINT i = 0; i < attr.cFuncs; ++i) {
        FUNCDESC* func = nullptr;
        info->GetFuncDesc(i, &func);
        // The method's name comes first and its parameters follow, so 16 slots hold up to 15
        // parameters. The longest expected method has 4.
        BSTR names[16] = {};
        UINT count = 0;
        info->GetNames(func->memid, names, 16, &count);
        std::wstring line = std::wstring(names[0]) + L"(";
        // Starts at 1 to skip the method name, and puts a comma before the second parameter
        // onwards: IsEqual, pIAudioType and pdwFlags become IsEqual(pIAudioType,pdwFlags).
        for (UINT n = 1; n < count; ++n) line += (n > 1 ? L"," : L"") + std::wstring(names[n]);
        members.push_back(line + L")");
        // The caller owns each returned name, while the function description goes back to the type
        // description that lent it.
        for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
        info->ReleaseFuncDesc(func);
    }
    for (UINT i = 0; i < attr.cVars; ++i) {
        VARDESC* var = nullptr;
        info->GetVarDesc(i, &var);
        std::wstring line = Name(info, var->memid);
        // Only a constant has a value to read; for a record field the same union holds its offset.
        // The last member of APO_FLAG becomes APO_FLAG_DEFAULT=14.
        if (var->varkind == VAR_CONST) line += L"=" + std::to_wstring(var->lpvarValue->lVal);
        members.push_back(line);
        info->ReleaseVarDesc(var);
    }
    return members;
}

struct TypeCase {
    const wchar_t* name;  // null: a name of widl's making
    TYPEKIND kind;
    const wchar_t* guid;  // null: none
    std::vector<std::wstring> members;
};

// A type without a GUID reports the null GUID, so a null entry in the table is compared with this
// text.
const std::wstring kNull = GuidText(GUID_NULL);

// The position of an entry is its index in the library, counted from 0. Later tests use such
// indexes as bare numbers, for example 14 for IMMNotificationClient, so inserting or moving an
// entry means renumbering them.
const std::vector<TypeCase> kTypes = {
    {L"VEDUDUZOLFX",
     TKIND_COCLASS,
     L"{8984125E-45EA-406B-AADF-465D26051E67}",
     {L"IAudioProcessingObject", L"IAudioProcessingObjectRT", L"IAudioProcessingObjectConfiguration",
      L"IMMNotificationClient", L"IAudioSystemEffects", L"IROVUVIVAZA default"}},
    {L"IAudioProcessingObject",
     TKIND_INTERFACE,
     L"{FD7F2B29-24D0-4B5C-B177-592C39F9CA10}",
     {L"Reset()", L"GetLatency(pTime)", L"GetRegistrationProperties(ppRegProps)", L"Initialize(cbDataSize,pbyData)",
      L"IsInputFormatSupported(pOppositeFormat,pRequestedInputFormat,ppSupportedInputFormat)",
      L"IsOutputFormatSupported(pOppositeFormat,pRequestedOutputFormat,ppSupportedOutputFormat)",
      L"GetInputChannelCount(pu32ChannelCount)"}},
    {L"APO_REG_PROPERTIES",
     TKIND_RECORD,
     nullptr,
     {L"clsid", L"Flags", L"szFriendlyName", L"szCopyrightInfo", L"u32MajorVersion", L"u32MinorVersion",
      L"u32MinInputConnections", L"u32MaxInputConnections", L"u32MinOutputConnections", L"u32MaxOutputConnections",
      L"u32MaxInstances", L"u32NumAPOInterfaces", L"iidAPOInterfaceList"}},
    {L"APO_FLAG",
     TKIND_ENUM,
     nullptr,
     {L"APO_FLAG_NONE=0", L"APO_FLAG_INPLACE=1", L"APO_FLAG_SAMPLESPERFRAME_MUST_MATCH=2",
      L"APO_FLAG_FRAMESPERSECOND_MUST_MATCH=4", L"APO_FLAG_BITSPERSAMPLE_MUST_MATCH=8", L"APO_FLAG_DEFAULT=14"}},
    {L"IAudioMediaType",
     TKIND_INTERFACE,
     L"{4E997F73-B71F-4798-873B-ED7DFCF15B4D}",
     {L"IsCompressedFormat(pfCompressed)", L"IsEqual(pIAudioType,pdwFlags)", L"GetAudioFormat()",
      L"GetUncompressedAudioFormat(pUncompressedAudioFormat)"}},
    {L"tWAVEFORMATEX",
     TKIND_RECORD,
     nullptr,
     {L"wFormatTag", L"nChannels", L"nSamplesPerSec", L"nAvgBytesPerSec", L"nBlockAlign", L"wBitsPerSample", L"cbSize",
      L"pExtraBytes"}},
    {L"_UNCOMPRESSEDAUDIOFORMAT",
     TKIND_RECORD,
     nullptr,
     {L"guidFormatType", L"dwSamplesPerFrame", L"dwBytesPerSampleContainer", L"dwValidBitsPerSample",
      L"fFramesPerSecond", L"dwChannelMask"}},
    {L"IAudioProcessingObjectRT",
     TKIND_INTERFACE,
     L"{9E1D6A6D-DDBC-4E95-A4C7-AD64BA37846C}",
     {L"APOProcess(u32NumInputConnections,ppInputConnections,u32NumOutputConnections,ppOutputConnections)",
      L"CalcInputFrames(u32OutputFrameCount)", L"CalcOutputFrames(u32InputFrameCount)"}},
    {L"APO_CONNECTION_PROPERTY",
     TKIND_RECORD,
     nullptr,
     {L"pBuffer", L"u32ValidFrameCount", L"u32BufferFlags", L"u32Signature"}},
    {L"UINT_PTR", TKIND_ALIAS, nullptr, {}},
    {L"APO_BUFFER_FLAGS", TKIND_ENUM, nullptr, {L"BUFFER_INVALID=0", L"BUFFER_VALID=1", L"BUFFER_SILENT=2"}},
    {L"IAudioProcessingObjectConfiguration",
     TKIND_INTERFACE,
     L"{0E5ED805-ABA6-49C3-8F9A-2B8C889C4FA8}",
     {L"LockForProcess(u32NumInputConnections,ppInputConnections,u32NumOutputConnections,ppOutputConnections)",
      L"UnlockForProcess()"}},
    {L"APO_CONNECTION_DESCRIPTOR",
     TKIND_RECORD,
     nullptr,
     {L"Type", L"pBuffer", L"u32MaxFrameCount", L"pFormat", L"u32Signature"}},
    {L"APO_CONNECTION_BUFFER_TYPE",
     TKIND_ENUM,
     nullptr,
     {L"APO_CONNECTION_BUFFER_TYPE_ALLOCATED=0", L"APO_CONNECTION_BUFFER_TYPE_EXTERNAL=1",
      L"APO_CONNECTION_BUFFER_TYPE_DEPENDANT=2"}},
    {L"IMMNotificationClient",
     TKIND_INTERFACE,
     L"{7991EEC9-7E89-4D85-8390-6C703CEC60C0}",
     {L"OnDeviceStateChanged(pwstrDeviceId,dwNewState)", L"OnDeviceAdded(pwstrDeviceId)",
      L"OnDeviceRemoved(pwstrDeviceId)", L"OnDefaultDeviceChanged(flow,role,pwstrDefaultDeviceId)",
      L"OnPropertyValueChanged(pwstrDeviceId,key)"}},
    {L"EDataFlow", TKIND_ALIAS, nullptr, {}},
    {nullptr, TKIND_ENUM, nullptr, {L"eRender=0", L"eCapture=1", L"eAll=2", L"EDataFlow_enum_count=3"}},
    {L"ERole", TKIND_ALIAS, nullptr, {}},
    {nullptr, TKIND_ENUM, nullptr, {L"eConsole=0", L"eMultimedia=1", L"eCommunications=2", L"ERole_enum_count=3"}},
    {L"_tagpropertykey", TKIND_RECORD, nullptr, {L"fmtid", L"pid"}},
    {L"IAudioSystemEffects", TKIND_INTERFACE, L"{5FA00F27-ADD6-499A-8A9D-6B98521FA75B}", {}},
    {L"IROVUVIVAZA", TKIND_INTERFACE, L"{BF4F5661-8E6A-4629-8DCD-68D0AB9A0B87}", {}},
};

// A type description's attributes, given back at the end of the scope.
class TypeAttr {
public:
    // Keeps a plain pointer without a reference, so the type description must outlive this object.
    // Where both are locals, declare the description first.
    explicit TypeAttr(ITypeInfo* info) : info(info) { info->GetTypeAttr(&attr); }
    // A copy would give the same attributes back twice.
    TypeAttr(const TypeAttr&) = delete;
    TypeAttr& operator=(const TypeAttr&) = delete;
    ~TypeAttr() {
        // Still null if GetTypeAttr failed, and then there is nothing to give back.
        if (attr) info->ReleaseTypeAttr(attr);
    }
    const TYPEATTR* operator->() const { return attr; }
    const TYPEATTR& operator*() const { return *attr; }

private:
    ITypeInfo* info;
    TYPEATTR* attr = nullptr;
};

// The library a type lives in, and the type's index there.
struct Place {
    // Stays the null GUID when a lookup fails. That equals neither library the tests expect, so a
    // failed lookup shows up as a failed comparison.
    GUID libid = GUID_NULL;
    UINT index = 0;
};

Place PlaceOf(ITypeInfo* info) {
    Place place;
    ComRef<ITypeLib> container;
    TLIBATTR* attr = nullptr;
    // The library is asked for its attributes only if it was found.
    if (SUCCEEDED(info->GetContainingTypeLib(container.Out(), &place.index)) &&
        SUCCEEDED(container->GetLibAttr(&attr))) {
        // Copied out first, because the attributes are invalid once released.
        place.libid = attr->guid;
        container->ReleaseTLibAttr(attr);
    }
    return place;
}

// Follows a reference held by info. For an imported type the result is a place in the other
// library, which is how the tests tell an import from a local copy.
Place PlaceOf(ITypeInfo* info, HREFTYPE ref) {
    ComRef<ITypeInfo> referenced;
    return SUCCEEDED(info->GetRefTypeInfo(ref, referenced.Out())) ? PlaceOf(referenced.get()) : Place{};
}

class TypeLibrary : public testing::Test {
protected:
    // REGKIND_NONE loads the library from the module file without registering it, so the test
    // leaves the registry alone. If loading fails, the test body does not run.
    void SetUp() override { ASSERT_EQ(S_OK, LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, library.Out())); }

    ComRef<ITypeInfo> Info(UINT index) {
        ComRef<ITypeInfo> info;
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The callers
        // therefore check the reference before they use it.
        EXPECT_EQ(S_OK, library->GetTypeInfo(index, info.Out()));
        return info;
    }

    ComRef<ITypeLib> library;
};

}  // namespace

TEST_F(TypeLibrary, Attributes) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attr));
    EXPECT_TRUE(IsEqualGUID(LIBID_VEDUDUZODlllib, attr->guid));
    EXPECT_EQ(1, attr->wMajorVerNum);
    EXPECT_EQ(0, attr->wMinorVerNum);
    EXPECT_EQ(0x0409u, attr->lcid);
    // The library is built for one platform, so the expected kind follows the pointer size of the
    // test program.
    EXPECT_EQ(sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32, attr->syskind);
    library->ReleaseTLibAttr(attr);

    Bstr name, help, helpFile;
    // Starts at 1, so that the 0 expected below has to come from the call.
    DWORD helpContext = 1;
    // The index -1 asks about the library itself rather than one of its types.
    ASSERT_EQ(S_OK, library->GetDocumentation(-1, &name.text, &help.text, &helpContext, &helpFile.text));
    EXPECT_EQ(L"VEDUDUZODlllib", name.Text());
    EXPECT_EQ(L"", help.Text());
    EXPECT_EQ(L"", helpFile.Text());
    EXPECT_EQ(0u, helpContext);

    // No custom data of the library's own: only the stamps widl puts on every library it builds
    // (compiler version, time and text, under {DE77BA63..65-517C-11D1-A2DA-0000F8773CE9}).
    ComRef<ITypeLib2> library2;
    // Custom data can be listed only through this later interface, not through ITypeLib.
    ASSERT_EQ(S_OK, library->QueryInterface(IID_ITypeLib2, reinterpret_cast<void**>(library2.Out())));
    CUSTDATA custom{};
    ASSERT_EQ(S_OK, library2->GetAllCustData(&custom));
    // With no custom data at all the loop does not run and the check passes.
    for (DWORD i = 0; i < custom.cCustData; ++i) {
        GUID stamp = custom.prgCustData[i].guid;
        EXPECT_TRUE(stamp.Data1 >= 0xDE77BA63 && stamp.Data1 <= 0xDE77BA65) << GuidText(stamp).c_str();
        // Once the first field is known to be in the range it is overwritten, so one comparison
        // covers the three stamps. DE77BA64, for instance, becomes DE77BA63, and the remaining
        // fields must match. The messages print the GUID as it was found.
        stamp.Data1 = 0xDE77BA63;
        EXPECT_TRUE(IsEqualGUID(kWidlStamp, stamp)) << GuidText(custom.prgCustData[i].guid).c_str();
    }
    // Frees the array and the values in it, which belong to the caller.
    ClearCustData(&custom);
}

TEST_F(TypeLibrary, HoldsTheTypeDescriptionsInOrder) {
    // Has to hold before the loop, which uses positions in the table as indexes into the library.
    ASSERT_EQ(kTypes.size(), library->GetTypeInfoCount());
    for (UINT i = 0; i < kTypes.size(); ++i) {
        const TypeCase& expected = kTypes[i];
        SCOPED_TRACE(testing::Message() << "entry " << i);
        ComRef<ITypeInfo> info = Info(i);
        ASSERT_TRUE(info);
        // Declared after info, so it is destroyed first and can still give the attributes back.
        TypeAttr attr(info.get());
        if (expected.name)
            EXPECT_EQ(expected.name, Name(info.get()));
        else
            EXPECT_FALSE(Name(info.get()).empty());
        EXPECT_EQ(expected.kind, attr->typekind);
        EXPECT_EQ(expected.guid ? expected.guid : kNull, GuidText(attr->guid));
        EXPECT_EQ(expected.members, Members(info.get(), *attr));
        // None of the types may be marked as dual, automation-compatible or dispatch-based. Other
        // flags are left to the next test.
        EXPECT_EQ(0, attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE));
        if (attr->typekind == TKIND_INTERFACE) {
            // An interface names its base as its single implemented type.
            ASSERT_EQ(1, attr->cImplTypes);
            HREFTYPE base;
            ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &base));
            // Only the home library of the base is compared, which would reveal a private copy of
            // IUnknown.
            EXPECT_TRUE(IsEqualGUID(kStdole2, PlaceOf(info.get(), base).libid)) << "IUnknown from stdole2";
        }
    }
}

TEST_F(TypeLibrary, FlagsAndHelpStrings) {
    // Flags are compared exactly here: creatable on the coclass at 0, non-extensible on the
    // notification client at 14, and none on the interfaces at 1 and 21.
    const struct {
        UINT index;
        WORD flags;
    } flagCases[] = {{0, TYPEFLAG_FCANCREATE}, {1, 0}, {14, TYPEFLAG_FNONEXTENSIBLE}, {21, 0}};
    for (const auto& c : flagCases) {
        SCOPED_TRACE(c.index);
        ComRef<ITypeInfo> info = Info(c.index);
        ASSERT_TRUE(info);
        // The temporary lives until the end of the whole statement, so the attributes are still
        // held during the comparison.
        EXPECT_EQ(c.flags, TypeAttr(info.get())->wTypeFlags);
    }

    ComRef<ITypeInfo> client = Info(14);
    ASSERT_TRUE(client);
    // The five methods of IMMNotificationClient, as listed in kTypes at index 14.
    for (UINT i = 0; i < 5; ++i) {
        FUNCDESC* func = nullptr;
        ASSERT_EQ(S_OK, client->GetFuncDesc(i, &func));
        Bstr help;
        // Only the help text is requested; the other outputs may be null.
        client->GetDocumentation(func->memid, nullptr, &help.text, nullptr, nullptr);
        EXPECT_FALSE(help.Text().empty()) << "method " << i;
        client->ReleaseFuncDesc(func);
    }
}

TEST_F(TypeLibrary, AliasesAndImportedTypes) {
    // UINT_PTR is as wide as a pointer of the module's platform.
    ComRef<ITypeInfo> uintPtr = Info(9);
    ASSERT_TRUE(uintPtr);
    // An 8-byte unsigned integer in a 64-bit build and a 4-byte one in a 32-bit build.
    EXPECT_EQ(sizeof(void*) == 8 ? VT_UI8 : VT_UI4, TypeAttr(uintPtr.get())->tdescAlias.vt);

    // Each alias names the generated enumeration that follows it.
    for (UINT alias : {15u, 17u}) {
        SCOPED_TRACE(alias);
        ComRef<ITypeInfo> info = Info(alias);
        ASSERT_TRUE(info);
        TypeAttr attr(info.get());
        // Stops the test if it fails, because hreftype is a valid member of the union only for a
        // user-defined type.
        ASSERT_EQ(VT_USERDEFINED, attr->tdescAlias.vt);
        const Place target = PlaceOf(info.get(), attr->tdescAlias.hreftype);
        EXPECT_TRUE(IsEqualGUID(LIBID_VEDUDUZODlllib, target.libid));
        // The target is identified by position because its name is generated: alias 15 leads to 16
        // and alias 17 to 18.
        EXPECT_EQ(alias + 1, target.index);
    }

    // GUID fields are stdole2's GUID, not a copy of it.
    ComRef<ITypeInfo> format = Info(6);
    ASSERT_TRUE(format);
    VARDESC* var = nullptr;
    // Field 0 of the record at index 6 is guidFormatType.
    ASSERT_EQ(S_OK, format->GetVarDesc(0, &var));
    ASSERT_EQ(VT_USERDEFINED, var->elemdescVar.tdesc.vt);
    EXPECT_TRUE(IsEqualGUID(kStdole2, PlaceOf(format.get(), var->elemdescVar.tdesc.hreftype).libid));
    format->ReleaseVarDesc(var);
}

TEST_F(TypeLibrary, RecordLayoutsAreThePlatformsOfThisBuild) {
    // The layout that the library records must match the one the compiler gives the same
    // structures, or data described by the library would be read at wrong places. A size of 0
    // means that the size is not compared.
    const struct {
        UINT index;
        size_t size;
        std::vector<size_t> offsets;
    } records[] = {
        {2,
         sizeof(APO_REG_PROPERTIES),
         {offsetof(APO_REG_PROPERTIES, clsid), offsetof(APO_REG_PROPERTIES, Flags),
          offsetof(APO_REG_PROPERTIES, szFriendlyName), offsetof(APO_REG_PROPERTIES, szCopyrightInfo),
          offsetof(APO_REG_PROPERTIES, u32MajorVersion), offsetof(APO_REG_PROPERTIES, u32MinorVersion),
          offsetof(APO_REG_PROPERTIES, u32MinInputConnections), offsetof(APO_REG_PROPERTIES, u32MaxInputConnections),
          offsetof(APO_REG_PROPERTIES, u32MinOutputConnections), offsetof(APO_REG_PROPERTIES, u32MaxOutputConnections),
          offsetof(APO_REG_PROPERTIES, u32MaxInstances), offsetof(APO_REG_PROPERTIES, u32NumAPOInterfaces),
          offsetof(APO_REG_PROPERTIES, iidAPOInterfaceList)}},
        {6, sizeof(UNCOMPRESSEDAUDIOFORMAT), {0, 16, 20, 24, 28, 32}},
        {8,
         sizeof(APO_CONNECTION_PROPERTY),
         {offsetof(APO_CONNECTION_PROPERTY, pBuffer), offsetof(APO_CONNECTION_PROPERTY, u32ValidFrameCount),
          offsetof(APO_CONNECTION_PROPERTY, u32BufferFlags), offsetof(APO_CONNECTION_PROPERTY, u32Signature)}},
        {12,
         sizeof(APO_CONNECTION_DESCRIPTOR),
         {offsetof(APO_CONNECTION_DESCRIPTOR, Type), offsetof(APO_CONNECTION_DESCRIPTOR, pBuffer),
          offsetof(APO_CONNECTION_DESCRIPTOR, u32MaxFrameCount), offsetof(APO_CONNECTION_DESCRIPTOR, pFormat),
          offsetof(APO_CONNECTION_DESCRIPTOR, u32Signature)}},
        {19, sizeof(PROPERTYKEY), {0, 16}},
        // widl aligns this record to 4 bytes where the platform packs it, so only the offsets
        // of its fields agree, not its size.
        {5, 0, {0, 2, 4, 8, 12, 14, 16, 18}},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.index);
        ComRef<ITypeInfo> info = Info(record.index);
        ASSERT_TRUE(info);
        TypeAttr attr(info.get());
        if (record.size) {
            // sizeof includes padding at the end, which offsets alone would not show.
            EXPECT_EQ(record.size, attr->cbSizeInstance);
        }
        std::vector<size_t> offsets;
        // The offsets are collected in order of declaration. The comparison of whole vectors then
        // also catches a missing or extra field: UNCOMPRESSEDAUDIOFORMAT, for example, must give
        // exactly 0, 16, 20, 24, 28 and 32, the first step being the 16 bytes of its GUID.
        for (UINT i = 0; i < attr->cVars; ++i) {
            VARDESC* var = nullptr;
            info->GetVarDesc(i, &var);
            // For a record field this member of the union is the offset in bytes from the start.
            // It is copied before the description is given back.
            offsets.push_back(var->oInst);
            info->ReleaseVarDesc(var);
        }
        EXPECT_EQ(record.offsets, offsets);
    }
}
