// The type-library stand-in: a library is its attributes and name (layer::TypeLibImage), loaded
// from a module's TYPELIB 1 resource or from a library file, and registered under
// HKEY_CLASSES_ROOT\TypeLib as the platform registers it.
#include "platform/typelib.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/linux/counters.h"
#include "platform/registry.h"
#include "platform/resource_table.h"
#include "platform/text.h"

namespace {

// Holds no type descriptions: GetTypeInfoCount answers 0 and the calls that would look inside
// answer E_NOTIMPL. Attributes and name are set once and public, so that RegisterTypeLib can read
// them after its cast.
class StandInTypeLib final : public ITypeLib {
public:
    StandInTypeLib(const TLIBATTR& attributes, std::u16string name) : attr(attributes), libraryName(std::move(name)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITypeLib) {
            *ppv = static_cast<ITypeLib*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object, and its member with it, may be gone by
        // the return.
        ULONG left = --count;
        if (left == 0) delete this;
        return left;
    }

    UINT STDMETHODCALLTYPE GetTypeInfoCount() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT, TYPEKIND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID, ITypeInfo**) override { return E_NOTIMPL; }
    // Hands out a heap copy that the caller gives back through ReleaseTLibAttr, whose delete
    // matches this new. A failed allocation gives null and E_OUTOFMEMORY, not an exception.
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) override {
        if (!ppTLibAttr) return E_INVALIDARG;
        *ppTLibAttr = new (std::nothrow) TLIBATTR(attr);
        return *ppTLibAttr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) override { delete pTLibAttr; }

    const TLIBATTR attr;
    const std::u16string libraryName;

private:
    // Starts at one for the creator; LoadTypeLib passes that reference on to its caller.
    std::atomic<ULONG> count{1};
};

// A library from its bytes; null when they are not a whole image with a terminated name.
StandInTypeLib* FromImage(const void* data, size_t size) {
    layer::TypeLibImage image;
    if (!data || size < sizeof image) return nullptr;
    // Copying avoids reading the fields in place, where the bytes need not be aligned for the
    // struct.
    std::memcpy(&image, data, sizeof image);
    if (std::memcmp(image.magic, layer::TypeLibMagic, sizeof image.magic) != 0) return nullptr;
    size_t length = 0;
    while (length < std::size(image.name) && image.name[length]) ++length;
    // The scan stops at the array's end, so a name without a NUL is refused here. An empty name
    // passes, with length 0.
    if (length == std::size(image.name)) return nullptr;
    TLIBATTR attr{image.guid,         image.lcid,         SYSKIND(image.syskind),
                  image.wMajorVerNum, image.wMinorVerNum, image.wLibFlags};
    return new StandInTypeLib(attr, std::u16string(image.name, length));
}

// The module is mapped as data, so none of its code runs. FromImage copies what it needs, which
// lets the module be freed before the library is returned.
StandInTypeLib* FromModule(LPCOLESTR path) {
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return nullptr;
    StandInTypeLib* library = nullptr;
    if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), u"TYPELIB"))
        library = FromImage(LockResource(LoadResource(module, resource)), SizeofResource(module, resource));
    FreeLibrary(module);
    return library;
}

// The file as a whole is taken as the image, with no resource around it. An empty file yields zero
// bytes, which FromImage refuses by size.
StandInTypeLib* FromFile(LPCOLESTR path) {
    std::optional<std::string> utf8 = platform_text::Utf16ToUtf8(path);
    if (!utf8) return nullptr;
    std::ifstream file(*utf8, std::ios::binary);
    if (!file) return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return FromImage(bytes.data(), bytes.size());
}

// Takes the lowest digit first and puts each new one in front. 1033 in base 16 gives 9, then 0,
// then 4: "409". The body runs before the test, so that 0 becomes "0" and not an empty text. The
// base must be 2 to 16.
std::u16string Digits(DWORD value, DWORD base) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), u"0123456789abcdef"[value % base]);
        value /= base;
    } while (value);
    return digits;
}

std::u16string Hex(DWORD value) { return Digits(value, 16); }

// Version numbers are in hexadecimal without leading zeros: major 1 and minor 10 end the path in
// "1.a".
std::u16string VersionKeyPath(REFGUID libID, WORD major, WORD minor) {
    WCHAR guid[40];
    StringFromGUID2(libID, guid, 40);
    return u"TypeLib\\" + std::u16string(guid) + u"\\" + Hex(major) + u"." + Hex(minor);
}

// The key name of a platform below its locale. Any other value gives null, which registering and
// unregistering both answer with E_INVALIDARG.
const char16_t* PlatformName(SYSKIND syskind) {
    switch (syskind) {
    case SYS_WIN16:
        return u"win16";
    case SYS_WIN32:
        return u"win32";
    case SYS_MAC:
        return u"mac";
    case SYS_WIN64:
        return u"win64";
    }
    return nullptr;
}

// Creates `subKey` below `parent` and sets its default value to `text`.
bool WriteDefault(HKEY parent, const std::u16string& subKey, const std::u16string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the NUL: "win32" has 5 characters, so 2 * 6 = 12.
    LSTATUS status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    DWORD(2 * (text.size() + 1)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// True at the first subkey whose name is not in `allowed`. Reaching the end of the list gives
// false, and so does a key without subkeys.
bool HasSubkeysBesides(HKEY key, std::initializer_list<const char16_t*> allowed) {
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        // Set anew on each round, since the call replaces the buffer's size with the length of the
        // name.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
        bool listed = false;
        for (const char16_t* a : allowed) listed = listed || platform_text::SameText(name, a);
        if (!listed) return true;
    }
}

}  // namespace

HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    platform_linux::CountSystemCall();
    if (!szFile || !pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    try {
        // A path that gives no library as a module is read again as a plain file, so one argument
        // serves both forms.
        StandInTypeLib* library = FromModule(szFile);
        if (!library) library = FromFile(szFile);
        if (!library) return TYPE_E_CANTLOADLIBRARY;
        *pptlib = library;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    platform_linux::CountSystemCall();
    // The cast gives null for a null pointer and for an ITypeLib of another class, which has no
    // attr or libraryName to read.
    auto* library = dynamic_cast<StandInTypeLib*>(ptlib);
    if (!library || !szFullPath) return E_INVALIDARG;
    const char16_t* platform = PlatformName(library->attr.syskind);
    if (!platform) return E_INVALIDARG;
    try {
        std::u16string version = VersionKeyPath(library->attr.guid, library->attr.wMajorVerNum,
                                                library->attr.wMinorVerNum);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, version.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return TYPE_E_REGISTRYACCESS;
        // The chain stops at the first write that fails. For locale 1033 and SYS_WIN64 the path
        // goes under "409\win64", so several locales and platforms can share one version key.
        bool written = WriteDefault(key, u"", library->libraryName) &&
                       WriteDefault(key, Hex(library->attr.lcid) + u"\\" + platform, szFullPath) &&
                       WriteDefault(key, u"FLAGS", Digits(library->attr.wLibFlags, 10)) &&
                       WriteDefault(key, u"HELPDIR", szHelpDir ? szHelpDir : u"");
        RegCloseKey(key);
        return written ? S_OK : TYPE_E_REGISTRYACCESS;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Takes back one locale and platform of a version. A version key that does not open gives
// TYPE_E_REGISTRYACCESS.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
    platform_linux::CountSystemCall();
    const char16_t* platform = PlatformName(syskind);
    if (!platform) return E_INVALIDARG;
    try {
        std::u16string version = VersionKeyPath(libID, wVerMajor, wVerMinor);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, version.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
            return TYPE_E_REGISTRYACCESS;
        std::u16string locale = Hex(lcid);
        // The platform's key goes before its locale's, since RegDeleteKeyW refuses a key that
        // still has subkeys.
        RegDeleteKeyW(key, (locale + u"\\" + platform).c_str());
        RegDeleteKeyW(key, locale.c_str());  // refused while another platform is registered there
        // The version's own entries go only with its last locale and platform.
        bool othersLeft = HasSubkeysBesides(key, {u"FLAGS", u"HELPDIR"});
        if (!othersLeft) {
            RegDeleteKeyW(key, u"FLAGS");
            RegDeleteKeyW(key, u"HELPDIR");
        }
        RegCloseKey(key);
        if (!othersLeft) {
            // Cutting the path at its last backslash turns TypeLib\{...}\1.0 into TypeLib\{...},
            // the key that holds the versions.
            RegDeleteKeyW(HKEY_CLASSES_ROOT, version.c_str());
            // The library key goes when no other version is left in it.
            RegDeleteKeyW(HKEY_CLASSES_ROOT, version.substr(0, version.rfind(u'\\')).c_str());
        }
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
