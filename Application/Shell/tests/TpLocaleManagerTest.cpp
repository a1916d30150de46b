/*
 * Checks how the program picks its language and loads the texts for it. The path runs from the
 * language id in the registry, user before machine, to the preference that uses it as its default,
 * and on to a pack in the Languages folder beside the program. The registry, the program path, the
 * preferences and the loaded texts are all process-wide, so the fixture points them at a folder of
 * its own and undoes that afterwards. A changed registry value reaches the preference after a
 * reset, which is why some tests reset it again.
 */
#include "Application/Shell/TpLocaleManager.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"
#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/Resources/ResourceCompiler.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ktString::IString;

// Four bytes are stored as REG_DWORD and other sizes as REG_BINARY, which lets a test plant values
// of the wrong size. A failed ASSERT ends this helper but not the calling test.
void setLanguageId(HKEY hive, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hive, TpLocaleManager::kRegistryKey, 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"LanguageID", 0, size == 4 ? REG_DWORD : REG_BINARY,
                             static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void setLanguageId(HKEY hive, uint32_t id) {
    setLanguageId(hive, &id, 4);
}

// Holds a folder, not a file: the preferences are saved below it as userPreferences.xml.
std::string gPreferencesFile;
int gWrites = 0;

// Stands in for the program's own writer. It counts the calls and saves the whole preference
// registry, so a test can check both that a write happened and what it wrote.
bool writeToTestFile() {
    ++gWrites;
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(IString(gPreferencesFile.c_str(), ktString::UTF8)));
    return io.save(userPreferenceRegistry());
}

/// A registry store, a program folder with a German pack and a preferences
/// file of the test's own; the system language is English (United States)
/// unless a test says otherwise.
class TpLocaleManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests do not see each other's files; what
        // an earlier run left is removed first.
        dir_ = fs::path(testing::TempDir()) /
               ("locale_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "program" / "Languages");
        setenv("PLAT_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        setenv("LC_ALL", "en_US.UTF-8", 1);
        // Comes after the folder variable is set, so that the store starts over in the test's own
        // folder.
        platRegistryReset();
        // Languages are looked for beside this path. The program file itself is not created.
        platSetProgramFileName((dir_ / "program" / "Quillmere").c_str());
        gPreferencesFile = (dir_ / "prefs").string();
        fs::create_directories(gPreferencesFile);
        gWrites = 0;
        TpLocaleManager::setPreferencesWriter(&writeToTestFile);
        // The preference outlives a test in memory, so a language chosen by an earlier one is
        // dropped here.
        resetUserPreference(TpLocaleManager::kPreferenceName);
    }
    void TearDown() override {
        // Without this the German texts would stay loaded for the tests that follow.
        ktWinResourceManager::fromInstance()->unloadResourceLibrary();
        ktWinResourceManager::fromInstance()->clearStringTables();
        TpLocaleManager::setPreferencesWriter(nullptr);
        platSetProgramFileName(nullptr);
        platRegistryReset();
        unsetenv("PLAT_REGISTRY_DIR");
        unsetenv("LC_ALL");
    }
    void writeGermanPack() {
        PlatResourceCompiler::PackWriter writer;
        // The literal is split after \x96 because a hex escape takes in every hex digit that
        // follows, and the two letters f would be read as part of it.
        std::string error, strings = "\"Open\" = \"\xC3\x96"
                                     "ffnen\";";
        ASSERT_TRUE(writer.add(PlatResourceCompiler::nameFrom("DATA"),
                               PlatResourceCompiler::nameFrom("Localizable.strings"),
                               std::vector<uint8_t>(strings.begin(), strings.end()), &error));
        // The file name carries the language id in hex: German is 1031, which is 0x0407.
        ASSERT_TRUE(writer.write((dir_ / "program" / "Languages" / "Res0407.dll").string(), &error))
            << error;
    }
    fs::path dir_;
};

} // namespace

TEST_F(TpLocaleManagerTest, InstalledLanguageComesFromTheUserHiveFirst) {
    TpLocaleManager none;
    EXPECT_EQ(none.installedLanguageId(), 0);
    setLanguageId(HKEY_LOCAL_MACHINE, 1031);
    // The same object sees the value written after its first answer, so the id is read again on
    // each call.
    EXPECT_EQ(none.installedLanguageId(), 1031);
    setLanguageId(HKEY_CURRENT_USER, 1036);
    TpLocaleManager both;
    // Both hives now hold a value, and the user's 1036 wins over the machine's 1031.
    EXPECT_EQ(both.installedLanguageId(), 1036);
    // The installed language is the default of the preference (an existing
    // value stays until it is reset).
    resetUserPreference(TpLocaleManager::kPreferenceName);
    EXPECT_EQ(both.preferredLanguageId(), 1036);
    EXPECT_EQ(both.currentLanguage().id, 1036);
}

TEST_F(TpLocaleManagerTest, OnlyFourByteValuesCount) {
    uint16_t shortValue = 1031;
    setLanguageId(HKEY_LOCAL_MACHINE, &shortValue, 2);
    TpLocaleManager m;
    EXPECT_EQ(m.installedLanguageId(), 0);
    uint64_t longValue = 1031;
    // Eight bytes are refused as well, even though their first four would read as 1031. Neither
    // value counts, so the answer stays 0, as if none were installed.
    setLanguageId(HKEY_CURRENT_USER, &longValue, 8);
    EXPECT_EQ(m.installedLanguageId(), 0);
}

TEST_F(TpLocaleManagerTest, ChoosingALanguageWritesThePreferencesAtOnce) {
    TpLocaleManager m;
    EXPECT_TRUE(m.setPreferredLanguageId(1036));
    EXPECT_EQ(gWrites, 1);
    EXPECT_EQ(m.preferredLanguageId(), 1036);
    // Reads the file from disk, since the value in memory would look right even if nothing had
    // been saved.
    std::ifstream in(gPreferencesFile + "/userPreferences.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("name=\"Language ID\" value=\"1036\""), std::string::npos)
        << text.str();
    // A reset of the general settings goes back to the installed language.
    notifyPreferenceReset(8);
    // No language is installed in this test, so the default is 0. Flag 8 covers this preference;
    // flag 1, tried afterwards, leaves the 1036 in place.
    EXPECT_EQ(m.preferredLanguageId(), 0);
    EXPECT_TRUE(m.setPreferredLanguageId(1036));
    notifyPreferenceReset(1);
    EXPECT_EQ(m.preferredLanguageId(), 1036);
}

TEST_F(TpLocaleManagerTest, PacksLieInLanguagesBesideTheProgram) {
    TpLocaleManager m;
    // The path is put together without looking for the file, as no pack is written here. 1036 is
    // 0x040C, hence Res040C.dll.
    EXPECT_EQ(std::string(m.languagesFolder().asUTF8()), (dir_ / "program" / "Languages").string());
    EXPECT_EQ(std::string(m.modulePath(m.languageForId(1036)).asUTF8()),
              (dir_ / "program" / "Languages" / "Res040C.dll").string());
}

TEST_F(TpLocaleManagerTest, LoadingAGermanSystemUsesTheGermanPack) {
    writeGermanPack();
    setenv("LC_ALL", "de_AT.UTF-8", 1); // Austrian German falls back to German
    TpLocaleManager m;
    ktResourceManager* resources = ktResourceManager::instance();
    ASSERT_TRUE(m.loadLanguage());
    EXPECT_TRUE(ktWinResourceManager::fromInstance()->hasResourceLibrary());
    // "Open" comes from the pack. "Close" is not in it, and the key itself comes back.
    EXPECT_EQ(resources->localizedString(u"Open"), IString(u"\u00D6ffnen"));
    EXPECT_EQ(resources->localizedString(u"Close"), IString(u"Close"));
    // Choosing English switches to the built-in texts at the next start.
    m.selectLanguage(m.languageForId(0x0409));
    EXPECT_EQ(m.preferredLanguageId(), 0x0409);
    // A second load plays the part of the next start: it lets go of the German pack loaded before.
    ASSERT_TRUE(m.loadLanguage());
    EXPECT_FALSE(ktWinResourceManager::fromInstance()->hasResourceLibrary());
}

TEST_F(TpLocaleManagerTest, TheInstanceTellsHelpTheLanguage) {
    // Written before the first call of instance() here, so the installed language is there when
    // the shared object is asked.
    setLanguageId(HKEY_CURRENT_USER, 0x0411);
    TpLocaleManager* m = TpLocaleManager::instance();
    EXPECT_EQ(TpLocaleManager::instance(), m);
    resetUserPreference(TpLocaleManager::kPreferenceName); // the installed language
    // The reset alone has to reach the help system, as nothing here sets its language directly.
    EXPECT_EQ(ktHelp::currentLanguageId(), m->currentLanguageId());
    EXPECT_EQ(ktHelp::currentLanguageId(), 0x0411);
    EXPECT_EQ(m->languageTag(), IString(u"ja-JP"));
}
