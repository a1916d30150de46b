/*
 * Chooses the interface language, loads its pack and lists the languages that can be offered.
 * currentLanguage turns the stored preference or the system setting into an entry, and
 * loadLanguage hands that to tryLoadLanguage before it walks the fallback chain. languageForId
 * yields id 0 for a language without a name, and tryLoadLanguage refuses that entry, so unknown
 * identifiers drop out without separate error handling. Nothing is cached here: each call asks the
 * system or the derived class again.
 */
#include "Components/Base/OS/ktLocaleManager.h"

#include "Components/Base/OS/ktOSDirectoryIterator.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Locale/Locale.h"

#include <algorithm>
#include <vector>

using ktString::IString;

namespace {

constexpr uint16_t kEnglishUS = 0x0409;

// "Res" + four characters + ".dll", letters in any case, as the system's
// file search matches "Res????.dll".
bool isModuleName(const IString& name) {
    static const char16_t pattern[] = u"res????.dll";
    // Three letters, four wildcards and ".dll" make 11 units; the test also keeps the indexing
    // below in range.
    if (name.length() != 11)
        return false;
    for (uint32_t i = 0; i < 11; ++i) {
        // The wildcards accept any unit, not just hexadecimal digits, so "ResZZZZ.dll" passes here
        // and later gets the number 0.
        if (pattern[i] == u'?')
            continue;
        if (ktString::toLowerW(name.charAt(i)) != pattern[i])
            return false;
    }
    return true;
}

// The number after "Res", read as hexadecimal up to the first other unit.
uint32_t moduleNumber(const IString& name) {
    uint32_t id = 0;
    for (uint32_t i = 3; i < name.length(); ++i) {
        const int digit = platHexDigitValue(name.charAt(i));
        if (digit < 0)
            break;
        // For "Res0411.dll" the value goes 0, 4, 0x41, 0x411 and the loop stops at the dot.
        id = id * 16 + static_cast<uint32_t>(digit);
    }
    return id;
}

} // namespace

IString ktLocaleManager::localeInfo(uint32_t lcid, uint32_t type) {
    // With a size of 0 the call only reports the units needed, the terminator included.
    int length = GetLocaleInfoW(lcid, type, nullptr, 0);
    if (length <= 0)
        return IString();
    std::vector<char16_t> buffer(static_cast<size_t>(length) + 1, 0);
    if (GetLocaleInfoW(lcid, type, buffer.data(), length) <= 0)
        return IString();
    return IString(buffer.data());
}

IString ktLocaleManager::englishLocaleName(uint32_t lcid) {
    // 0x0409 gives "English_United States"; when neither part is known, only "_" remains.
    IString name = localeInfo(lcid, LOCALE_SENGLANGUAGE);
    name.append(u"_");
    name.append(localeInfo(lcid, LOCALE_SENGCOUNTRY));
    return name;
}

IString ktLocaleManager::languageName(uint16_t id) {
    if (id == 0)
        return IString();
    LCID lcid = MAKELCID(id, SORT_DEFAULT);
    IString name = localeInfo(lcid, LOCALE_SLANGUAGE);
    if (name.isEmpty()) {
        IString language = localeInfo(lcid, LOCALE_SENGLANGUAGE);
        IString country = localeInfo(lcid, LOCALE_SENGCOUNTRY);
        if (!language.isEmpty() && !country.isEmpty()) {
            name = language;
            name.append(u" (");
            name.append(country);
            name.append(u")");
        }
    }
    // Guarantees that English (United States) has a name even if the system supplies none, so
    // languageForId never returns the empty entry for the end of the fallback chain.
    if (name.isEmpty() && id == kEnglishUS)
        name = IString(u"English (United States)");
    return name;
}

IString ktLocaleManager::modulePath(const ktLanguage& language) {
    IString file;
    // The four padded digits keep the name within the pattern that isModuleName accepts: 0x0411
    // becomes "Res0411.dll".
    file.format(u"Res%04X.dll", static_cast<unsigned>(language.id));
    return ktOS::joinPath(languagesFolder(), file);
}

ktLanguage ktLocaleManager::systemLanguage() {
    ktLanguage l;
    l.id = GetUserDefaultUILanguage();
    l.name = languageName(l.id);
    return l;
}

ktLanguage ktLocaleManager::languageForId(uint16_t id) {
    ktLanguage l;
    l.name = languageName(id);
    if (!l.name.isEmpty())
        l.id = id;
    return l;
}

ktLanguage ktLocaleManager::currentLanguage() {
    uint16_t preferred = preferredLanguageId();
    if (preferred != 0) {
        ktLanguage l = languageForId(preferred);
        // A stored identifier that has no name comes back as 0 and falls through to the system
        // language.
        if (l.id != 0)
            return l;
    }
    return systemLanguage();
}

void ktLocaleManager::selectLanguage(const ktLanguage& language) {
    uint16_t id = language.id;
    if (id == 0 || id == systemLanguage().id)
        id = 0;
    setPreferredLanguageId(id);
}

bool ktLocaleManager::tryLoadLanguage(const ktLanguage& language) {
    if (language.id == 0)
        return false;
    IString path = modulePath(language);
    if (ktOS::exists(path.asWChar()))
        return loadLanguageModule(path);
    // Reached only without a pack on disk, so an installed English pack takes precedence over the
    // built-in texts.
    if (language.id == kEnglishUS) {
        useBuiltInLanguage();
        return true;
    }
    return false;
}

bool ktLocaleManager::loadLanguage() {
    return tryLoadLanguage(currentLanguage()) || loadFallbackLanguage();
}

bool ktLocaleManager::loadFallbackLanguage() {
    uint16_t c = GetUserDefaultUILanguage();
    if (tryLoadLanguage(languageForId(c)))
        return true;
    for (;;) {
        // A default sublanguage leaves only English to try; if English itself has just failed, the
        // chain ends, which keeps the loop finite.
        if (SUBLANGID(c) == SUBLANG_DEFAULT) {
            if (PRIMARYLANGID(c) == LANG_ENGLISH)
                return false;
            c = kEnglishUS;
        } else {
            // Keeps the primary language in the low 10 bits and sets the sublanguage to 1: 0x080A
            // becomes 0x040A, and the next round moves on to 0x0409.
            c = static_cast<uint16_t>((c & 0x3FF) | 0x400);
        }
        if (tryLoadLanguage(languageForId(c)))
            return true;
    }
}

int32_t ktLocaleManager::installedModules(ktIStringArray& names) {
    names.clear();
    ktOS::DirectoryIterator it(languagesFolder());
    if (!it.valid())
        return 0;
    it.next(); // past the folder itself, queueing its entries
    for (; it.valid(); it.next()) {
        if (it.isDirectory()) {
            it.markExpanded();
            continue;
        }
        IString name = ktOS::Filename(it.current()).fileName();
        if (it.isFile() && isModuleName(name))
            names.pushBack(name);
    }
    return names.size();
}

int32_t ktLocaleManager::availableLanguages(ktLanguageArray& languages) {
    languages.clear();
    std::vector<ktLanguage> list;
    // English is listed without looking for a file because its texts are built in; an installed
    // "Res0409.dll" is then skipped as a duplicate.
    list.push_back(languageForId(kEnglishUS));
    ktIStringArray names;
    installedModules(names);
    for (int32_t i = 0; i < names.size(); ++i) {
        uint32_t id = moduleNumber(names[i]);
        // Zero means that no usable number followed "Res".
        if (id == 0 || id > 0xFFFF)
            continue;
        // Different file names can give the same number: "Res0411.dll" and "Res411x.dll" both read
        // as 0x411.
        bool listed =
            std::any_of(list.begin(), list.end(), [id](const ktLanguage& l) { return l.id == id; });
        if (listed)
            continue;
        ktLanguage l = languageForId(static_cast<uint16_t>(id));
        if (!l.name.isEmpty())
            list.push_back(l);
    }
    // Sorting comes last because the folder's listing order says nothing about display names;
    // equal names keep the order in which they were found.
    std::stable_sort(list.begin(), list.end(), [](const ktLanguage& a, const ktLanguage& b) {
        return a.name.compare(b.name) < 0;
    });
    for (const ktLanguage& l : list)
        languages.pushBack(l);
    return languages.size();
}

IString ktLocaleManager::languageTag() {
    LCID lcid = MAKELCID(currentLanguage().id, SORT_DEFAULT);
    char16_t language[9] = {};
    char16_t country[9] = {};
    // Both codes must be present, so a caller gets a complete tag or an empty text, never a half
    // such as "en-".
    if (GetLocaleInfoW(lcid, LOCALE_SISO639LANGNAME, language, 9) <= 0 ||
        GetLocaleInfoW(lcid, LOCALE_SISO3166CTRYNAME, country, 9) <= 0 || !language[0] ||
        !country[0])
        return IString();
    IString tag(language);
    tag.append(u"-");
    tag.append(country);
    return tag;
}
