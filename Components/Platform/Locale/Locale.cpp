/*
 * Answers Win32-style language questions from the POSIX environment and one constant table. The
 * default-language calls go through userLanguage, which picks a locale name and lets fromPosixName
 * turn it into an identifier; GetLocaleInfoW and platLocaleNameOf go the other way and look an
 * identifier up with find. Nothing is cached, so each call sees the environment as it is at that
 * moment. Byte sizes are formatted apart from the table and take only their decimal separator from
 * the user's numeric locale.
 */
#include "Components/Platform/Locale/Locale.h"

#include "Components/Platform/Base/ErrorCodes.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace {

// One row serves both directions, identifier to names and POSIX name to identifier. The POSIX name
// must keep its underscore, because the language and country codes are cut out of it there.
struct Language {
    LANGID id;
    const char* posix; // ll_CC
    const char* englishLanguage;
    const char* englishCountry;
};

// Where two identifiers share a POSIX name, the first one listed is the one
// the environment maps to (Spanish (Spain) in the modern sort, 0x0C0A).
constexpr Language kLanguages[] = {
    {0x0401, "ar_SA", "Arabic", "Saudi Arabia"},    {0x0402, "bg_BG", "Bulgarian", "Bulgaria"},
    {0x0403, "ca_ES", "Catalan", "Spain"},          {0x0404, "zh_TW", "Chinese", "Taiwan"},
    {0x0405, "cs_CZ", "Czech", "Czech Republic"},   {0x0406, "da_DK", "Danish", "Denmark"},
    {0x0407, "de_DE", "German", "Germany"},         {0x0408, "el_GR", "Greek", "Greece"},
    {0x0409, "en_US", "English", "United States"},  {0x0C0A, "es_ES", "Spanish", "Spain"},
    {0x040A, "es_ES", "Spanish", "Spain"},          {0x040B, "fi_FI", "Finnish", "Finland"},
    {0x040C, "fr_FR", "French", "France"},          {0x040D, "he_IL", "Hebrew", "Israel"},
    {0x040E, "hu_HU", "Hungarian", "Hungary"},      {0x040F, "is_IS", "Icelandic", "Iceland"},
    {0x0410, "it_IT", "Italian", "Italy"},          {0x0411, "ja_JP", "Japanese", "Japan"},
    {0x0412, "ko_KR", "Korean", "Korea"},           {0x0413, "nl_NL", "Dutch", "Netherlands"},
    {0x0414, "nb_NO", "Norwegian", "Norway"},       {0x0415, "pl_PL", "Polish", "Poland"},
    {0x0416, "pt_BR", "Portuguese", "Brazil"},      {0x0418, "ro_RO", "Romanian", "Romania"},
    {0x0419, "ru_RU", "Russian", "Russia"},         {0x041A, "hr_HR", "Croatian", "Croatia"},
    {0x041B, "sk_SK", "Slovak", "Slovakia"},        {0x041D, "sv_SE", "Swedish", "Sweden"},
    {0x041E, "th_TH", "Thai", "Thailand"},          {0x041F, "tr_TR", "Turkish", "Turkey"},
    {0x0421, "id_ID", "Indonesian", "Indonesia"},   {0x0422, "uk_UA", "Ukrainian", "Ukraine"},
    {0x0424, "sl_SI", "Slovenian", "Slovenia"},     {0x042A, "vi_VN", "Vietnamese", "Vietnam"},
    {0x0804, "zh_CN", "Chinese", "China"},          {0x0807, "de_CH", "German", "Switzerland"},
    {0x0809, "en_GB", "English", "United Kingdom"}, {0x080A, "es_MX", "Spanish", "Mexico"},
    {0x080C, "fr_BE", "French", "Belgium"},         {0x0810, "it_CH", "Italian", "Switzerland"},
    {0x0813, "nl_BE", "Dutch", "Belgium"},          {0x0816, "pt_PT", "Portuguese", "Portugal"},
    {0x0C04, "zh_HK", "Chinese", "Hong Kong SAR"},  {0x0C07, "de_AT", "German", "Austria"},
    {0x0C09, "en_AU", "English", "Australia"},      {0x0C0C, "fr_CA", "French", "Canada"},
    {0x1004, "zh_SG", "Chinese", "Singapore"},      {0x1009, "en_CA", "English", "Canada"},
    {0x100C, "fr_CH", "French", "Switzerland"},     {0x1409, "en_NZ", "English", "New Zealand"},
    {0x1809, "en_IE", "English", "Ireland"},        {0x1C09, "en_ZA", "English", "South Africa"},
};

// The answer for a language that cannot be matched. It has to keep its row in kLanguages, or
// GetLocaleInfoW would refuse the user's own default.
constexpr LANGID kEnglishUS = 0x0409;

const Language* find(LANGID id) {
    for (const Language& l : kLanguages)
        if (l.id == id)
            return &l;
    return nullptr;
}

// "de_AT.UTF-8@euro" -> 0x0C07; "de_LU" -> 0x0407; "C" -> 0x0409.
LANGID fromPosixName(const char* name) {
    // Zero has no row in the table. userLanguage skips unset and empty variables, so it does not
    // run into this answer.
    if (!name || !*name)
        return 0;
    std::string s(name);
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX")
        return kEnglishUS;
    for (const Language& l : kLanguages)
        if (s == l.posix)
            return l.id;
    // Without an exact match only the language part counts, and a row qualifies when its
    // sublanguage is 1. "es_AR" therefore gives 0x040A and not 0x0C0A, whose sublanguage is 3. A
    // bare "de" has no underscore and is compared whole.
    std::string language = s.substr(0, s.find('_'));
    for (const Language& l : kLanguages)
        if (SUBLANGID(l.id) == SUBLANG_DEFAULT &&
            language == std::string(l.posix).substr(0, std::string(l.posix).find('_')))
            return l.id;
    return kEnglishUS;
}

LANGID userLanguage() {
    // The first variable that is set and not empty decides alone: an unknown language in LC_ALL
    // gives English even when LANG names German.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return fromPosixName(value);
    }
    return kEnglishUS;
}

// The decimal separator of the user's numeric locale, read without touching
// the process-wide or the thread's locale.
std::string userDecimalSeparator() {
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return ".";
    // Copied into a string before freelocale, since the text belongs to the locale object.
    std::string radix = nl_langinfo_l(RADIXCHAR, loc);
    freelocale(loc);
    return radix.empty() ? "." : radix;
}

} // namespace

LANGID GetUserDefaultUILanguage() {
    return userLanguage();
}

LANGID GetUserDefaultLangID() {
    return userLanguage();
}

LCID GetUserDefaultLCID() {
    return MAKELCID(userLanguage(), SORT_DEFAULT);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int count) {
    if (count < 0 || (count > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LANGID id = LANGIDFROMLCID(locale);
    // The two placeholders, 0x0400 and 0x0800, have no rows of their own, so they are replaced by
    // the user's language before the lookup.
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT)
        id = userLanguage();
    const Language* l = find(id);
    if (!l) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string posix = l->posix;
    std::string text;
    switch (type) {
    case LOCALE_SLANGUAGE:
        text = std::string(l->englishLanguage) + " (" + l->englishCountry + ")";
        break;
    case LOCALE_SENGLANGUAGE:
        text = l->englishLanguage;
        break;
    case LOCALE_SENGCOUNTRY:
        text = l->englishCountry;
        break;
    case LOCALE_SISO639LANGNAME:
        text = posix.substr(0, posix.find('_'));
        break;
    case LOCALE_SISO3166CTRYNAME:
        text = posix.substr(posix.find('_') + 1);
        break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::u16string wide = platToUtf16(text);
    // Counted in UTF-16 units, not bytes: "German (Germany)" has 16 characters and needs 17. A
    // smaller buffer is left untouched.
    int needed = static_cast<int>(wide.size()) + 1;
    if (count == 0)
        return needed;
    if (count < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, wide.c_str(), static_cast<size_t>(needed) * sizeof(char16_t));
    return needed;
}

LPWSTR StrFormatByteSizeW(LONGLONG bytes, LPWSTR buffer, UINT size) {
    if (!buffer || size == 0)
        return nullptr;
    char text[64];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    } else {
        static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
        double value = static_cast<double>(bytes) / 1024.0;
        int unit = 0;
        // The limit of 5 keeps the index on the last unit, EB.
        while (value >= 1024.0 && unit < 5) {
            value /= 1024.0;
            ++unit;
        }
        // Three significant digits, the rest cut off.
        int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
        // The scale moves the wanted decimals before the point so that floor cuts instead of
        // rounding: 1536 bytes are 1.5, scaled to 150, split into 1 and 50, "1.50 KB". Values from
        // 1000 up to 1024 have no decimals and show four digits.
        double scale = decimals == 2 ? 100.0 : decimals == 1 ? 10.0 : 1.0;
        long long scaled = static_cast<long long>(std::floor(value * scale));
        long long whole = scaled / static_cast<long long>(scale);
        long long fraction = scaled % static_cast<long long>(scale);
        if (decimals == 0)
            std::snprintf(text, sizeof text, "%lld %s", whole, units[unit]);
        else
            std::snprintf(text, sizeof text, "%lld%s%0*lld %s", whole,
                          userDecimalSeparator().c_str(), decimals, fraction, units[unit]);
    }
    std::u16string wide = platToUtf16(text);
    if (wide.size() + 1 > size)
        return nullptr;
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return buffer;
}

// Not a strict inverse of the environment lookup: 0x040A gives "es_ES", which maps back to 0x0C0A.
std::string platLocaleNameOf(LANGID id) {
    const Language* l = find(id);
    return l ? l->posix : "";
}
