#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The basic types of the platform layer, shaped as the program's
/// Windows-side code uses them: fixed-width integer names, opaque handles,
/// small records, the word and byte macros, the per-thread last error and the
/// UTF-16 helpers the layer itself needs.
///
/// 64-bit: `WPARAM`, `LPARAM`, `LRESULT` and the `_PTR` types are
/// pointer-sized; `LONG` and `DWORD` stay 32 bits. Wide text is UTF-16 in
/// `char16_t`.
///
/// Threads: everything here may be used from any thread; the last error is
/// kept per thread.

using BOOL = int32_t;
// Macros, as the calling code and some C libraries expect; a library that
// defined them first keeps its definition.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using UINT32 = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using HRESULT = int32_t;

/// Longest path the calls of the layer hand out, in UTF-16 units with the
/// terminator.
inline constexpr int MAX_PATH = 260;
using WCHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;

/// Opaque handles. Each kind is a distinct pointer type so that they cannot
/// be mixed up; null is "none".
using HANDLE = void*;
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HMENU__;
using HMENU = HMENU__*;
struct HACCEL__;
using HACCEL = HACCEL__*;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// Word and byte helpers. They take the widest unsigned type so that a
// negative LPARAM splits as it does on the original platform.
constexpr WORD LOWORD(DWORD_PTR value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(DWORD_PTR value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(DWORD_PTR value) {
    return static_cast<BYTE>(value & 0xFF);
}
constexpr BYTE HIBYTE(DWORD_PTR value) {
    return static_cast<BYTE>((value >> 8) & 0xFF);
}
constexpr WORD MAKEWORD(DWORD_PTR low, DWORD_PTR high) {
    return static_cast<WORD>((low & 0xFF) | ((high & 0xFF) << 8));
}
constexpr LONG MAKELONG(DWORD_PTR low, DWORD_PTR high) {
    return static_cast<LONG>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(DWORD_PTR low, DWORD_PTR high) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high)));
}
/// The low and high words as a signed 32-bit value, sign-extended to the
/// pointer-sized LPARAM as the original platform does.
constexpr LPARAM MAKELPARAM(DWORD_PTR low, DWORD_PTR high) {
    return static_cast<LPARAM>(MAKELONG(low, high));
}
constexpr LRESULT MAKELRESULT(DWORD_PTR low, DWORD_PTR high) {
    return static_cast<LRESULT>(MAKELONG(low, high));
}
/// Signed coordinates packed into an LPARAM.
constexpr int GET_X_LPARAM(LPARAM value) {
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(value)));
}
constexpr int GET_Y_LPARAM(LPARAM value) {
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(value)));
}

/// The error code of the last failed call on this thread. Calls that fail
/// set it; calls that succeed leave it alone unless they say otherwise.
DWORD GetLastError();
void SetLastError(DWORD code);

/// The system's identifier of the calling thread (never 0).
DWORD GetCurrentThreadId();

/// Milliseconds since an arbitrary start, wrapping after 49.7 days. It reads
/// the layer's clock, so under the virtual clock (Window/Messages.h) it
/// moves only when the clock is moved.
DWORD GetTickCount();
/// The same clock without the wrap.
ULONGLONG GetTickCount64();

/// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other
/// character. Safe in a signal handler.
constexpr int platHexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}

// UTF-16 helpers of the layer. Invalid sequences become U+FFFD.

/// Units before the terminating NUL; 0 for a null pointer.
size_t platStrLen16(const char16_t* text);
/// A null pointer gives an empty string.
std::u16string platToUtf16(std::string_view utf8);
std::string platToUtf8(std::u16string_view utf16);
inline std::string platToUtf8(const char16_t* text) {
    return platToUtf8(std::u16string_view(text ? text : u""));
}
/// ASCII letters folded to lower case; every other unit unchanged.
std::u16string platAsciiLower(std::u16string_view text);
