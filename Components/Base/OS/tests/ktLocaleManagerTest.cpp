/*
 * Checks how a locale manager chooses a language and the resource module that goes with it, with
 * the system hooks replaced by plain fields. Each test gets an empty folder and installs packs by
 * writing small files named after hexadecimal language ids. The system's language comes from
 * LC_ALL, which a test holds in a local object while it calls the manager. Outcomes are read back
 * from the recorded load paths, the preferred id and the count of returns to built-in English.
 */
#include "Components/Base/OS/ktLocaleManager.h"

#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

/// A locale manager over a scratch languages folder; it records what it is
/// asked to load instead of loading it.
class FakeLocaleManager : public ktLocaleManager {
public:
    explicit FakeLocaleManager(std::string folder) : folder_(std::move(folder)) {}
    virtual ~FakeLocaleManager() = default;
    // The path is recorded before the result is known, so failed attempts show up too and a test
    // can compare the whole order of attempts.
    bool loadLanguageModule(const IString& path) override {
        loaded.push_back(path.asUTF8());
        return loadSucceeds;
    }
    uint16_t installedLanguageId() override { return installed; }
    uint16_t preferredLanguageId() override { return preferred; }
    bool setPreferredLanguageId(uint16_t id) override {
        preferred = id;
        return true;
    }
    IString languagesFolder() override { return IString(folder_.c_str(), ktString::UTF8); }
    // Counted rather than flagged, so that a second fall back to the built-in language would show
    // as 2.
    void useBuiltInLanguage() override { ++builtIn; }

    std::vector<std::string> loaded;
    bool loadSucceeds = true;
    uint16_t installed = 0;
    // Zero means that no language was chosen and the system's is followed.
    uint16_t preferred = 0;
    int builtIn = 0;

private:
    std::string folder_;
};

class ktLocaleManagerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string temp = testing::TempDir();
        // folder_ is compared as text with the paths the manager builds, so a trailing slash is
        // dropped to keep double slashes out of it.
        if (!temp.empty() && temp.back() == '/')
            temp.pop_back();
        // The test's name goes into the path so that packs added by one test are not seen by
        // another.
        folder_ = temp + "/locale-manager-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removing the folder first clears packs left by an earlier run, which would change which
        // language is found. The quotes keep a path with spaces in one piece.
        std::string command = "rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // The fake never opens a module, so the one-byte content is only there to make the file exist.
    void addModule(const std::string& name) { ktOSTest::writeFile(folder_ + "/" + name, "x"); }
    /// The system's interface language, as the environment gives it.
    static std::unique_ptr<ScopedEnv> systemLanguage(const char* locale) {
        return std::make_unique<ScopedEnv>("LC_ALL", locale);
    }
    std::string folder_;
};

} // namespace

TEST_F(ktLocaleManagerTest, ModulePathsAndNames) {
    FakeLocaleManager m(folder_);
    ktLanguage japanese{u"Japanese (Japan)", 0x0411};
    EXPECT_EQ(std::string(m.modulePath(japanese).asUTF8()), folder_ + "/Res0411.dll");
    // The name is empty here because the path depends on the id alone, written as four upper-case
    // hex digits: 0x0C07 gives Res0C07.dll.
    ktLanguage austrian{u"", 0x0C07};
    EXPECT_EQ(std::string(m.modulePath(austrian).asUTF8()), folder_ + "/Res0C07.dll");
    EXPECT_EQ(m.languageName(0x0409), IString(u"English (United States)"));
    EXPECT_EQ(m.languageName(0), IString());
    EXPECT_EQ(m.languageName(0x7777), IString());
    // An id without a known language gives a language with id 0 instead of an error.
    EXPECT_EQ(m.languageForId(0x7777).id, 0);
    EXPECT_EQ(m.languageForId(0x0407).name, IString(u"German (Germany)"));
    EXPECT_EQ(m.englishLocaleName(0x0C07), IString(u"German_Austria"));
}

TEST_F(ktLocaleManagerTest, FallbackChainGoesToTheDefaultSublanguageThenEnglish) {
    auto env = systemLanguage("de_AT.UTF-8");
    {
        FakeLocaleManager m(folder_);
        EXPECT_TRUE(m.loadLanguage()); // nothing installed: built-in English
        EXPECT_TRUE(m.loaded.empty());
        EXPECT_EQ(m.builtIn, 1);
    }
    // The system's de_AT is 0x0C07, which has no pack yet, so the default German 0x0407 is taken.
    // The single recorded load shows that the absent pack was not even tried.
    addModule("Res0407.dll");
    {
        FakeLocaleManager m(folder_);
        EXPECT_TRUE(m.loadLanguage());
        ASSERT_EQ(m.loaded.size(), 1u);
        EXPECT_EQ(m.loaded[0], folder_ + "/Res0407.dll");
    }
    // With its own pack present, Austrian German wins, and the successful load ends the chain
    // before Res0407.dll.
    addModule("Res0C07.dll");
    {
        FakeLocaleManager m(folder_);
        EXPECT_TRUE(m.loadLanguage());
        EXPECT_EQ(m.loaded, std::vector<std::string>{folder_ + "/Res0C07.dll"});
    }
    {
        // A pack that exists but does not load: the chain goes on.
        FakeLocaleManager m(folder_);
        m.loadSucceeds = false;
        EXPECT_TRUE(m.loadLanguage());
        // The exact pack is tried twice before the default sublanguage. The call still returns
        // true because built-in English ends the chain.
        EXPECT_EQ(m.loaded,
                  (std::vector<std::string>{folder_ + "/Res0C07.dll", folder_ + "/Res0C07.dll",
                                            folder_ + "/Res0407.dll"}));
        EXPECT_EQ(m.builtIn, 1);
    }
}

TEST_F(ktLocaleManagerTest, EnglishVariantsFallBackToUnitedStates) {
    auto env = systemLanguage("en_GB.UTF-8");
    FakeLocaleManager m(folder_);
    EXPECT_TRUE(m.loadFallbackLanguage());
    EXPECT_EQ(m.builtIn, 1);
    addModule("Res0409.dll");
    // A second manager starts with an empty record. The system is still en_GB, so loading
    // Res0409.dll shows the step from British to United States English.
    FakeLocaleManager withModule(folder_);
    EXPECT_TRUE(withModule.loadLanguage());
    EXPECT_EQ(withModule.loaded, std::vector<std::string>{folder_ + "/Res0409.dll"});
}

TEST_F(ktLocaleManagerTest, PreferredLanguageWinsOverTheSystem) {
    auto env = systemLanguage("en_US.UTF-8");
    addModule("Res0411.dll");
    FakeLocaleManager m(folder_);
    m.preferred = 0x0411;
    EXPECT_EQ(m.currentLanguage().id, 0x0411);
    EXPECT_TRUE(m.loadLanguage());
    EXPECT_EQ(m.loaded, std::vector<std::string>{folder_ + "/Res0411.dll"});
    // A preference without a name follows the system.
    m.preferred = 0x7777;
    EXPECT_EQ(m.currentLanguage().id, 0x0409);
}

TEST_F(ktLocaleManagerTest, ChoosingTheSystemsLanguageStoresZero) {
    auto env = systemLanguage("ja_JP.UTF-8");
    FakeLocaleManager m(folder_);
    m.selectLanguage(m.languageForId(0x0411));
    EXPECT_EQ(m.preferred, 0);
    // German differs from the Japanese system language, so its id is stored. That also leaves a
    // non-zero value for the next selection to clear.
    m.selectLanguage(m.languageForId(0x0407));
    EXPECT_EQ(m.preferred, 0x0407);
    m.selectLanguage(ktLanguage{});
    EXPECT_EQ(m.preferred, 0);
    EXPECT_TRUE(m.loaded.empty()); // choosing loads nothing
}

TEST_F(ktLocaleManagerTest, AvailableLanguagesListInstalledPacksOnceSortedByName) {
    FakeLocaleManager empty(folder_);
    ktLanguageArray list;
    // Built-in English needs no pack, so even an empty folder offers one language.
    EXPECT_EQ(empty.availableLanguages(list), 1);
    EXPECT_EQ(list[0].id, 0x0409);

    for (const char* name : {"Res0411.dll", "res0407.DLL", "Res0409.dll", "Res0000.dll",
                             "ResZZZZ.dll", "Res7777.dll", "Res04070.dll", "Readme.txt"})
        addModule(name);
    ::mkdir((folder_ + "/Res040C.dll").c_str(), 0700); // a folder, not a pack
    ktIStringArray names;
    FakeLocaleManager m(folder_);
    EXPECT_EQ(m.installedModules(names), 6);
    // Fewer languages than modules: 0x0000 and 0x7777 match a file name but name no language, and
    // English appears once although it is both built in and installed.
    EXPECT_EQ(m.availableLanguages(list), 3);
    // The order is by name and not by id: English (0x0409) comes before German (0x0407).
    EXPECT_EQ(list[0].name, IString(u"English (United States)"));
    EXPECT_EQ(list[1].name, IString(u"German (Germany)"));
    EXPECT_EQ(list[1].id, 0x0407);
    EXPECT_EQ(list[2].name, IString(u"Japanese (Japan)"));
}

TEST_F(ktLocaleManagerTest, LanguageTagOfTheCurrentLanguage) {
    FakeLocaleManager m(folder_);
    {
        auto env = systemLanguage("en_US.UTF-8");
        EXPECT_EQ(m.languageTag(), IString(u"en-US"));
    }
    // The preference alone decides the tag from here on, as the scope that set the system language
    // has ended.
    m.preferred = 0x0C07;
    EXPECT_EQ(m.languageTag(), IString(u"de-AT"));
}
