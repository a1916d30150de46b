#pragma once

#include "Components/Base/OS/ktHelp.h"
#include "Components/Base/OS/ktLocaleManager.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The application's locale manager: the user's language choice is the
/// preference "Language ID" (unsigned; its low 16 bits are the language
/// identifier, 0 for no choice), whose default is the language the
/// installation chose: the DWORD "LanguageID" under
/// "SOFTWARE\\Verniq\\Quillmere Atlas\\2.0", read from the machine and then
/// the user hive of the registry store (the user's value wins; only a 4-byte
/// value counts). Language packs lie in "Languages" beside the program and
/// are loaded through the resource manager.
///
/// The one instance is made by `instance` and lives until exit; it also
/// tells the help system which language to show (`ktHelp::LanguageSource`).
/// A preference reset with flag 8 resets the choice to its default.
///
/// Threads: UI thread only.
class TpLocaleManager : public ktLocaleManager,
                        public ktPreferenceResetEventHandler,
                        public ktHelp::LanguageSource {
public:
    /// Reads the installed language and registers the preference with it as
    /// the default; joins the preference-reset handlers.
    TpLocaleManager();
    ~TpLocaleManager() override;
    TpLocaleManager(const TpLocaleManager&) = delete;
    TpLocaleManager& operator=(const TpLocaleManager&) = delete;

    static TpLocaleManager* instance();

    /// Asks the resource manager to load the pack.
    bool loadLanguageModule(const ktString::IString& path) override;
    /// "LanguageID" of the registry store, 0 when neither hive has one.
    uint16_t installedLanguageId() override;
    uint16_t preferredLanguageId() override;
    /// Stores the choice and writes the preferences file at once; the new
    /// language takes effect at the next start. Answers true.
    bool setPreferredLanguageId(uint16_t id) override;
    /// The folder of the program file with "Languages" appended.
    ktString::IString languagesFolder() override;
    /// Frees the loaded pack: the program's own (English) resources serve.
    void useBuiltInLanguage() override;

    void onPreferencesReset(int32_t kinds) override;
    /// The current language, for the help system.
    uint16_t currentLanguageId() override;

    /// Writes the preferences file; the application installs its own
    /// writer at start-up. Until then the preference registry is written to
    /// "userPreferences.xml" in the per-user data folder.
    using PreferencesWriter = bool (*)();
    static void setPreferencesWriter(PreferencesWriter writer);

    /// The registry key and the preference name used.
    static constexpr char16_t kRegistryKey[] = u"SOFTWARE\\Verniq\\Quillmere Atlas\\2.0";
    static constexpr char16_t kPreferenceName[] = u"Language ID";

private:
    uint32_t* languagePreference_;
};
