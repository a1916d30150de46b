/*
 * Connects the user's language choice with the preferences, the registry, the resource manager and
 * the help system. Construction reads the installed language and registers it as the preference's
 * default; later reads and writes go straight through the pointer obtained then. The first call of
 * instance also makes the manager the help system's language source, and destruction undoes both
 * registrations.
 */
#include "Application/Shell/TpLocaleManager.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"
#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/Resources/Resources.h"

#include <vector>

using ktString::IString;

namespace {

constexpr int32_t kResetGeneralSettings = 8;

// The per-user data folder: maker, product and version.
bool writePreferencesToDataFolder() {
    ktUserPreferenceIO io;
    if (!io.placeInAppData(ktOS::Filename(IString(u"Verniq/Quillmere Nuvex Edition/2.0"))))
        return false;
    return io.save(userPreferenceRegistry());
}

// Not left null: setPreferencesWriter puts the default writer back when it is given null.
TpLocaleManager::PreferencesWriter gWriter = &writePreferencesToDataFolder;
TpLocaleManager* gInstance = nullptr;

// "LanguageID" of one hive, when it holds a 4-byte value.
bool readLanguageId(HKEY hive, uint16_t* id) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, TpLocaleManager::kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    LSTATUS rc = RegQueryValueExW(key, u"LanguageID", nullptr, &type,
                                  reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The buffer holds 4 bytes, so a longer value fails the query and a shorter one is refused
    // here. On failure the caller's id is left untouched.
    if (rc != ERROR_SUCCESS || size != 4)
        return false;
    *id = static_cast<uint16_t>(value & 0xFFFF);
    return true;
}

} // namespace

TpLocaleManager::TpLocaleManager() {
    languagePreference_ = &userPreferenceUInt(kPreferenceName, installedLanguageId());
    addPreferenceResetHandler(this);
}

// A manager created outside instance was never the help source, so it must not clear the
// registration of the one that is.
TpLocaleManager::~TpLocaleManager() {
    if (gInstance == this) {
        ktHelp::setLanguageSource(nullptr);
        gInstance = nullptr;
    }
    removePreferenceResetHandler(this);
}

TpLocaleManager* TpLocaleManager::instance() {
    static TpLocaleManager manager;
    if (!gInstance) {
        // The process-wide manager is the one the help system asks.
        gInstance = &manager;
        ktHelp::setLanguageSource(&manager);
    }
    return gInstance;
}

bool TpLocaleManager::loadLanguageModule(const IString& path) {
    return ktWinResourceManager::fromInstance()->loadResourceLibrary(path);
}

uint16_t TpLocaleManager::installedLanguageId() {
    uint16_t result = 0;
    uint16_t id;
    if (readLanguageId(HKEY_LOCAL_MACHINE, &id))
        result = id;
    // Read second so that it overrides the machine's value, even with 0.
    if (readLanguageId(HKEY_CURRENT_USER, &id))
        result = id;
    return result;
}

uint16_t TpLocaleManager::preferredLanguageId() {
    // The preference is 32 bits wide; a stored 0x00010407 yields 0x0407.
    return static_cast<uint16_t>(*languagePreference_ & 0xFFFF);
}

bool TpLocaleManager::setPreferredLanguageId(uint16_t id) {
    *languagePreference_ = id;
    if (gWriter)
        gWriter();
    return true;
}

IString TpLocaleManager::languagesFolder() {
    HINSTANCE module = ktWinResourceManager::fromInstance()->hinstance;
    std::vector<char16_t> buffer(4096, 0);
    DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A count equal to the buffer size means the path was truncated, so an empty string is
    // returned instead of a wrong folder.
    if (n == 0 || n >= buffer.size())
        return IString();
    ktOS::Filename program(IString(buffer.data()));
    return ktOS::joinPath(program.directory(), IString(u"Languages"));
}

void TpLocaleManager::useBuiltInLanguage() {
    ktWinResourceManager::fromInstance()->unloadResourceLibrary();
}

void TpLocaleManager::onPreferencesReset(int32_t kinds) {
    // The kinds are bit flags: 12 contains 8 and resets the choice, 4 does not. The preferences
    // file is not written here.
    if (kinds & kResetGeneralSettings)
        resetUserPreference(kPreferenceName);
}

uint16_t TpLocaleManager::currentLanguageId() {
    return currentLanguage().id;
}

void TpLocaleManager::setPreferencesWriter(PreferencesWriter writer) {
    gWriter = writer ? writer : &writePreferencesToDataFolder;
}
