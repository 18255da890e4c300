// CompareStringOrdinal: the platform's ordinal comparison, without case as platform_text folds it.
#include <string_view>

#include "platform/linux/counters.h"
#include "platform/linux/thread_state.h"
#include "platform/module.h"
#include "platform/text.h"

int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2, BOOL bIgnoreCase) {
    platform_linux::CountSystemCall();
    // The failure result 0 differs from the three CSTR_ results, so a caller can tell bad
    // arguments from an ordering.
    if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
        platform_linux::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A count of -1 reads up to the terminator, while 0 gives an empty string.
    auto text = [](LPCWSTR s, int count) {
        return count == -1 ? std::u16string_view(s) : std::u16string_view(s, size_t(count));
    };
    std::u16string_view a = text(lpString1, cchCount1), b = text(lpString2, cchCount2);
    // Compares UTF-16 units, not code points: a surrogate pair (from 0xD800) sorts before U+E000.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        char16_t x = bIgnoreCase ? platform_text::FoldCase(a[i]) : a[i];
        char16_t y = bIgnoreCase ? platform_text::FoldCase(b[i]) : b[i];
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    // With a common prefix the shorter text is less: "ab" against "abc" gives CSTR_LESS_THAN.
    return a.size() == b.size() ? CSTR_EQUAL : a.size() < b.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
