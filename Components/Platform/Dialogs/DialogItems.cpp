// The item calls of dialogs: texts, numbers and button states by control
// identifier.
#include "Components/Platform/Dialogs/Dialogs.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <string>

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// Zero is both a valid number and the failure result, so translated is what tells them apart: it
// starts FALSE and turns TRUE only once the whole text has parsed.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    WCHAR text[64] = {};
    GetWindowTextW(item, text, 64);
    const char16_t* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    // With isSigned FALSE a minus is not consumed, so "-5" stops at the digit check below and
    // fails.
    if (*p == u'-' && isSigned) {
        negative = true;
        ++p;
    } else if (*p == u'+') {
        ++p;
    }
    if (*p < u'0' || *p > u'9')
        return 0;
    uint64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - u'0');
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // a long run of digits cannot overflow the 64-bit sum.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    while (isBlank(*p))
        ++p;
    if (*p)
        return 0;
    if (isSigned) {
        // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
        if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull)
            return 0;
        // The negation is done in 64 bits because 2147483648 has no positive int32_t form.
        int32_t v = negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                             : static_cast<int32_t>(value);
        if (translated)
            *translated = TRUE;
        return static_cast<UINT>(v);
    }
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
    // otherwise.
    std::string text = isSigned ? std::to_string(static_cast<int32_t>(value))
                                : std::to_string(value);
    // Widening char by char is enough, as the text holds only ASCII digits and perhaps a minus.
    std::u16string wide(text.begin(), text.end());
    return SetDlgItemTextW(dialog, id, wide.c_str());
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    // Emptied before the lookup, so a missing control still leaves the caller a terminated string.
    if (buffer && size > 0)
        buffer[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item || !buffer || size <= 0)
        return 0;
    return static_cast<UINT>(GetWindowTextW(item, buffer, size));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
        return FALSE;
    }
    return SetWindowTextW(item, text);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (first > last)
        return FALSE;
    // Identifiers without a control are skipped, and a check outside first..last clears the whole
    // group.
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id))
            SendMessageW(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
