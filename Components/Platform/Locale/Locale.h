#pragma once

#include "Components/Platform/Base/Base.h"

/// National language support: language identifiers, the user's language,
/// the names of languages, and byte sizes as text.
///
/// The user's interface language comes from the environment, as the C
/// library reads it (LC_ALL, then LC_MESSAGES, then LANG): "de_AT.UTF-8"
/// is German (Austria), 0x0C07. A language the table below does not know
/// maps to the default sublanguage of its primary language when that is
/// known, else to English (United States), 0x0409; so does the "C" locale.
///
/// Names are those of an English system: the display name of 0x0407 is
/// "German (Germany)". The table holds the languages the program can be
/// translated into and their common regional variants.
///
/// Threads: any.

using LANGID = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LANGID MAKELANGID(WORD primary, WORD sublanguage) {
    return static_cast<LANGID>((sublanguage << 10) | primary);
}
constexpr WORD PRIMARYLANGID(LANGID id) {
    return static_cast<WORD>(id & 0x3FF);
}
constexpr WORD SUBLANGID(LANGID id) {
    return static_cast<WORD>(id >> 10);
}
constexpr LCID MAKELCID(LANGID language, WORD sort) {
    return (static_cast<DWORD>(sort) << 16) | language;
}
constexpr LANGID LANGIDFROMLCID(LCID lcid) {
    return static_cast<LANGID>(lcid & 0xFFFF);
}

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD SORT_DEFAULT = 0x0;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// Information of GetLocaleInfoW.
inline constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x00001001;
inline constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x00001002;

/// The user's interface language (see above).
LANGID GetUserDefaultUILanguage();
/// The language of the user's locale; the same source.
LANGID GetUserDefaultLangID();
LCID GetUserDefaultLCID();

/// Copies the text of the information into the buffer and answers its
/// length in units with the terminator; with a count of 0 only answers that
/// length. 0 with ERROR_INVALID_PARAMETER for a language the table does not
/// know, ERROR_INVALID_FLAGS for information it does not give, and
/// ERROR_INSUFFICIENT_BUFFER when the buffer is too small.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int count);

/// A byte count as text: "532 bytes" below 1024, else three significant
/// digits, cut rather than rounded, in KB, MB, GB, TB, PB or EB (powers of
/// 1024), with the decimal separator of the user's numeric locale
/// (LC_ALL, LC_NUMERIC, LANG): "1.50 KB", or "1,50 KB" in German. Answers
/// the buffer, or null when the text does not fit in `size` units with its
/// terminator.
LPWSTR StrFormatByteSizeW(LONGLONG bytes, LPWSTR buffer, UINT size);

/// The POSIX locale name of a language ("de_AT"), empty when unknown.
std::string platLocaleNameOf(LANGID id);
