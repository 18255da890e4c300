// StringFromGUID2: the braced, upper-case registry form of a GUID.
#include "platform/com.h"
#include "platform/linux/counters.h"

namespace {

// 32 hex digits, four hyphens and two braces; the closing NUL is not counted.
constexpr int kBracedLength = 38;

// Writes the highest digit first and keeps leading zeros: 0x1A with 4 digits uses shifts 12, 8, 4
// and 0 and gives 001A.
WCHAR* AppendHex(WCHAR* out, uint32_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 0xF];
    return out;
}

}  // namespace

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    platform_linux::CountSystemCall();
    if (!lpsz || cchMax < kBracedLength + 1) return 0;
    WCHAR* out = lpsz;
    *out++ = u'{';
    out = AppendHex(out, rguid.Data1, 8);
    *out++ = u'-';
    out = AppendHex(out, rguid.Data2, 4);
    *out++ = u'-';
    out = AppendHex(out, rguid.Data3, 4);
    *out++ = u'-';
    for (int i = 0; i < 8; ++i) {
        // The fourth group is the first two bytes of Data4, so its hyphen comes before index 2.
        if (i == 2) *out++ = u'-';
        out = AppendHex(out, rguid.Data4[i], 2);
    }
    *out++ = u'}';
    *out = 0;
    return kBracedLength + 1;
}
