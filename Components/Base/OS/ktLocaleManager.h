#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringContainers.h"

#include <cstdint>

/// A language of the user interface: its display name and its Windows
/// language identifier (0x0409 English (United States), 0x0411 Japanese).
/// Id 0 with an empty name means no language.
struct ktLanguage {
    ktString::IString name;
    uint16_t id = 0;
};

template <> struct ktIsBitwiseRelocatable<ktLanguage> : std::true_type {};

using ktLanguageArray = ktDynArrayOf<ktLanguage>;

/// Chooses the language of the user interface and loads its language pack
/// ("Res%04X.dll", the identifier in four upper-case hexadecimal digits, in
/// the languages folder). A missing pack is not an error: the choice falls
/// back along a chain that ends at English (United States), whose texts are
/// built in.
///
/// Where the choice is kept, where the packs are and how a pack is loaded
/// belong to the application, which implements the abstract operations.
///
/// Threads: UI thread only.
class ktLocaleManager {
public:
    /// Makes the pack at the path the source of localised resources.
    virtual bool loadLanguageModule(const ktString::IString& path) = 0;
    /// The language chosen at installation, 0 when none.
    virtual uint16_t installedLanguageId() = 0;
    /// The language the user chose, 0 to follow the system.
    virtual uint16_t preferredLanguageId() = 0;
    /// Stores the user's choice (0: follow the system).
    virtual bool setPreferredLanguageId(uint16_t id) = 0;
    /// The folder that holds the language packs.
    virtual ktString::IString languagesFolder() = 0;
    /// Drops any loaded pack so that the program's own resources serve.
    virtual void useBuiltInLanguage() = 0;

    /// The languages folder joined with the pack's file name.
    ktString::IString modulePath(const ktLanguage& language);
    /// The display name of a language; empty for 0 and unknown ids.
    ktString::IString languageName(uint16_t id);
    /// The system's interface language with its name.
    ktLanguage systemLanguage();
    /// {name, id}, or the empty entry when the id has no name.
    ktLanguage languageForId(uint16_t id);
    /// The preferred language when one is set and named, else the system's.
    ktLanguage currentLanguage();
    /// Stores the choice; the system's own language (or none) is stored as
    /// 0 so that a later change of the system language is followed. Loads
    /// nothing.
    void selectLanguage(const ktLanguage& language);
    /// Loads the pack of the language when it exists; English (United
    /// States) needs none. False for the empty entry and missing packs.
    bool tryLoadLanguage(const ktLanguage& language);
    /// The current language, else the fallback chain. Always ends with a
    /// language in use.
    bool loadLanguage();
    /// From the system's language: the same language with the default
    /// sublanguage, then English (United States). 0x0C07 tries 0x0407 and
    /// then 0x0409.
    bool loadFallbackLanguage();
    /// File names (without folder) of the packs in the languages folder,
    /// "Res????.dll" in any case, in listing order. Empties the list first.
    int32_t installedModules(ktIStringArray& names);
    /// English (United States) and every installed language that has a
    /// name, once each, sorted by name. Empties the list first.
    int32_t availableLanguages(ktLanguageArray& languages);
    /// ISO language and country of the current language joined by "-"
    /// (en-US); empty when either is unknown.
    ktString::IString languageTag();
    /// The locale information of that kind, empty when there is none.
    ktString::IString localeInfo(uint32_t lcid, uint32_t type);
    /// English language name, "_", English country name.
    ktString::IString englishLocaleName(uint32_t lcid);

protected:
    ktLocaleManager() = default;
    ~ktLocaleManager() = default;
    ktLocaleManager(const ktLocaleManager&) = default;
    ktLocaleManager& operator=(const ktLocaleManager&) = default;
};
