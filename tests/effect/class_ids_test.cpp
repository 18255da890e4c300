// Every class, interface and property ID the effect names, against its registry text. A wrong
// byte here is invisible to tests whose fakes share the constant, and fatal on the real platform.
#include <gtest/gtest.h>

#include <string>

#include "platform/apo.h"
#include "platform/module_ids.h"

namespace {

// The text is 38 characters with its braces and dashes, and StringFromGUID2 counts the terminating
// null as well, hence 39. On a buffer too small it returns 0, so the check also catches a
// conversion that wrote nothing.
std::u16string Text(const GUID& guid) {
    WCHAR text[40] = {};
    EXPECT_EQ(StringFromGUID2(guid, text, 40), 39);
    return std::u16string(text);
}

// The GUID is held by value, so the fmtid of a property key fits in a row just as a class or
// interface ID does.
struct NamedId {
    const char* name;
    GUID id;
    const char16_t* text;
};

// The comparison is exact, so the texts need upper-case hex digits and braces, as StringFromGUID2
// writes them. Property keys enter with their fmtid alone.
const NamedId kIds[] = {
    {"CLSID_CROVUVIVAZA", CLSID_CROVUVIVAZA, u"{8984125E-45EA-406B-AADF-465D26051E67}"},
    {"IID_IROVUVIVAZA", IID_IROVUVIVAZA, u"{BF4F5661-8E6A-4629-8DCD-68D0AB9A0B87}"},
    {"inner APO class", CLSID_InnerApo, u"{7DB4E5AD-B7FA-43D1-AEB4-C7DA22682CD3}"},
    {"LIBID_VEDUDUZODlllib", LIBID_VEDUDUZODlllib, u"{F17DBB9D-155D-46C6-9F53-192F9D36779F}"},
    {"IID_IAudioSystemEffects", IID_IAudioSystemEffects, u"{5FA00F27-ADD6-499A-8A9D-6B98521FA75B}"},
    {"IID_IMMNotificationClient", IID_IMMNotificationClient, u"{7991EEC9-7E89-4D85-8390-6C703CEC60C0}"},
    {"IID_IAudioProcessingObjectRT", IID_IAudioProcessingObjectRT, u"{9E1D6A6D-DDBC-4E95-A4C7-AD64BA37846C}"},
    {"IID_IAudioProcessingObject", IID_IAudioProcessingObject, u"{FD7F2B29-24D0-4B5C-B177-592C39F9CA10}"},
    {"IID_IAudioProcessingObjectConfiguration", IID_IAudioProcessingObjectConfiguration,
     u"{0E5ED805-ABA6-49C3-8F9A-2B8C889C4FA8}"},
    {"IID_IAudioMediaType", IID_IAudioMediaType, u"{4E997F73-B71F-4798-873B-ED7DFCF15B4D}"},
    {"CLSID_MMDeviceEnumerator", CLSID_MMDeviceEnumerator, u"{BCDE0395-E52F-467C-8E3D-C4579291692E}"},
    {"IID_IMMDeviceEnumerator", IID_IMMDeviceEnumerator, u"{A95664D2-9614-4F35-A746-DE8DB63617E6}"},
    {"PKEY_AudioEndpoint_GUID", PKEY_AudioEndpoint_GUID.fmtid, u"{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E}"},
    {"PKEY_SpectrumData", PKEY_SpectrumData.fmtid, u"{5ADDC609-3DA6-4D41-AAA0-903D73C5282B}"},
    {"KSDATAFORMAT_SUBTYPE_PCM", KSDATAFORMAT_SUBTYPE_PCM, u"{00000001-0000-0010-8000-00AA00389B71}"},
    {"KSDATAFORMAT_SUBTYPE_IEEE_FLOAT", KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, u"{00000003-0000-0010-8000-00AA00389B71}"},
};

TEST(ClassIds, EachReadsAsItsRegistryText) {
    for (const NamedId& id : kIds) {
        // The expectation does not stop the loop, so several rows can fail in one run; the trace
        // tells which row each failure belongs to.
        SCOPED_TRACE(id.name);
        EXPECT_EQ(Text(id.id), std::u16string(id.text));
    }
}

// A key is a fmtid and a pid together: with the right fmtid and a wrong pid it names another
// property, which the table of texts cannot show.
TEST(ClassIds, PropertyIdsOfTheKeys) {
    EXPECT_EQ(PKEY_AudioEndpoint_GUID.pid, 4u);
    EXPECT_EQ(PKEY_SpectrumData.pid, 0u);
}

}  // namespace
