/*
 * Checks user preferences: typed values kept in a registry by name, each with a current value and
 * a default. The declaring functions return a reference to the stored value, and the tests change
 * preferences through it, save them to XML and load them into another registry. Further tests
 * cover the handlers told of a reset, the rules for odd or damaged input, failed saves, and the
 * placing of the file in the user's data folder. Loading adds to a registry or updates it and does
 * not empty it first, so even a load that fails may have changed it.
 */
#include "Components/Base/Values/ktUserPreference.h"

#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"
#include "Components/Base/Values/tests/ValuesTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using PlatformTestSupport::ScopedEnv;

namespace fs = std::filesystem;
using ktString::IString;
using valuestest::path16;
using valuestest::readFile;
using valuestest::Registry;
using valuestest::writeFile;

// Null for a missing key and for a record that is no preference, such as the null entry one test
// puts in by hand.
ktUserPreference* entry(ktPersistentDataMap& map, const char16_t* name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : dynamic_cast<ktUserPreference*>(it.value());
}

// Writes the text under the default file name, as only the folder is set on the reader. The
// entries are added to the given map, and the answer is that of load.
bool loadText(const fs::path& dir, const std::string& xml, ktPersistentDataMap& map) {
    writeFile(dir / "userPreferences.xml", xml);
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    return io.load(map);
}

// Adds the XML declaration and the root element, so a test lists only its entries. Line ends are
// plain LF here while the writer uses CR LF; the reader takes both.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<userPreferences version=\"1.1\">\n" +
           body + "</userPreferences>\n";
}

TEST(ktUserPreference, DeclarationsAndDefaults) {
    Registry r;
    bool& flag = userPreferenceBoolIn(u"Flag", true, r.map);
    EXPECT_TRUE(flag);
    flag = false;
    // A second declaration only replaces the default.
    bool& again = userPreferenceBoolIn(u"Flag", true, r.map);
    // Both declarations give the same address, so whoever holds a reference sees changes made
    // through the other.
    EXPECT_EQ(&again, &flag);
    EXPECT_FALSE(again);
    int32_t& size = userPreferenceIntIn(u"Size", 10, r.map);
    size = 3;
    userPreferenceIntIn(u"Size", 20, r.map);
    // Only the default has moved from 10 to 20; the value 3 stays until the reset two lines below,
    // which then gives 20 and not 10.
    EXPECT_EQ(size, 3);
    entry(r.map, u"Size")->resetToDefault();
    EXPECT_EQ(size, 20);

    // Asked for with another type: a new preference of that type, its
    // value the new default; the old one stays alive for its holders.
    int32_t& flagAsInt = userPreferenceIntIn(u"Flag", 42, r.map);
    EXPECT_EQ(flagAsInt, 42);
    flag = true; // still valid memory
    // The name now leads to the int record, so the old bool can be reached only through references
    // taken earlier.
    EXPECT_EQ(entry(r.map, u"Flag")->typeName(), IString(u"int"));

    // The process registry: creation values for the name-only form.
    EXPECT_EQ(userPreferenceRect(u"test.rect"), ktIntRect(0, 0, 1, 1));
    EXPECT_EQ(userPreferenceColor(u"test.color"), ktColor(0, 0, 0, 1));
    EXPECT_EQ(userPreferencePoint(u"test.point"), ktIntPoint(0, 0));
    EXPECT_TRUE(userPreferenceString(u"test.string").isEmpty());
    EXPECT_GT(userPreferenceDate(u"test.date").year, 100); // the current time
    float& f = userPreferenceFloat(u"test.float", 2.5f);
    f = 7.0f;
    // The reset writes the default into the same storage, so the reference f changes from 7 to 2.5
    // without being fetched again.
    resetUserPreference(u"test.float");
    EXPECT_EQ(f, 2.5f);
    // Resetting an unknown name does nothing; above all it must not create an entry.
    resetUserPreference(u"test.never declared");
    EXPECT_FALSE(userPreferenceRegistry().contains(u"test.never declared"));
}

// Logs each call with its own name and the kinds it was given. It registers itself on construction
// and leaves on destruction, so it is called only while it exists.
struct PreferenceRecorder : ktPreferenceResetEventHandler {
    PreferenceRecorder(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {
        addPreferenceResetHandler(this);
    }
    // Without this the handler list would keep a pointer to a dead object. It also runs for a
    // recorder already removed by hand, which works because removing an absent handler does
    // nothing.
    virtual ~PreferenceRecorder() { removePreferenceResetHandler(this); }
    void onPreferencesReset(int32_t kinds) override {
        log_.push_back("reset " + name_ + " " + std::to_string(kinds));
    }
    void onPreferencesResetDone(int32_t kinds) override {
        log_.push_back("done " + name_ + " " + std::to_string(kinds));
    }
    // Belongs to the test, which must declare it before the recorders so that it outlives them.
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(ktPreferenceResetEventHandler, TwoPassesInOrder) {
    std::vector<std::string> log;
    {
        // Handlers are called in the order they were added, here A, B, C.
        PreferenceRecorder a(log, "A"), b(log, "B"), c(log, "C");
        // A null handler is not added: the log below has lines from the three recorders only, and
        // the notification does not stumble over it.
        addPreferenceResetHandler(nullptr);
        // Every handler gets the reset call before the first one gets the done call, so in the
        // second pass a handler can count on the others having reset. The number is handed on
        // unchanged.
        notifyPreferenceReset(15);
        EXPECT_EQ(log, (std::vector<std::string>{"reset A 15", "reset B 15", "reset C 15",
                                                 "done A 15", "done B 15", "done C 15"}));
        log.clear();
        removePreferenceResetHandler(&b);
        removePreferenceResetHandler(&b); // absent: nothing
        notifyPreferenceReset(16);
        EXPECT_EQ(log,
                  (std::vector<std::string>{"reset A 16", "reset C 16", "done A 16", "done C 16"}));
    }
    log.clear();
    // The recorders ended with the block above, so nobody is left to write to the log.
    notifyPreferenceReset(2);
    EXPECT_TRUE(log.empty());
}

// The entries are written in the order of their keys, not of their declaration: "Title" is
// declared before "Sketch Window Normal Position" but comes after it in the file.
TEST(ktUserPreferenceIO, ExactBytesOfASmallFile) {
    fs::path dir = valuestest::freshFolder("prefs_");
    Registry r;
    userPreferenceBoolIn(u"Enable Rotate Canvas", true, r.map);
    // Assigning to the returned reference sets the value and leaves the default alone, so the file
    // shows value 1031 and default 1033.
    userPreferenceIntIn(u"Language ID", 1033, r.map) = 1031;
    userPreferenceColorIn(u"Pen", ktColor(0, 0, 0, 1), r.map) = ktColor(1.0f, 0.5f, 0.0f, 1.0f);
    userPreferenceStringIn(u"Title", IString(), r.map) = u"a & \"b\" <c>";
    userPreferenceRectIn(u"Sketch Window Normal Position", ktIntRect(0, 0, 1, 1), r.map) =
        ktIntRect(-8, 10, 1688, 1060);
    userPreferenceDateIn(u"When", ktDateTime(2014, 3, 12, 7, 32, 0), r.map) =
        ktDateTime(2021, 11, 5, 23, 4, 9);
    r.map[u"Not a preference"] = nullptr; // skipped by the writer

    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    ASSERT_TRUE(io.save(r.map));
    // The comparison is byte for byte, so it fixes the CR LF line ends, the six decimals of
    // colours, the numeric references such as &#38; and the date form with a colon between day and
    // hour.
    EXPECT_EQ(readFile(dir / "userPreferences.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<userPreferences version=\"1.1\">\r\n"
              "  <bool name=\"Enable Rotate Canvas\" value=\"true\" default=\"true\"/>\r\n"
              "  <int name=\"Language ID\" value=\"1031\" default=\"1033\"/>\r\n"
              "  <color name=\"Pen\" value=\"1.000000,0.500000,0.000000,1.000000\" "
              "default=\"0.000000,0.000000,0.000000,1.000000\"/>\r\n"
              "  <rect name=\"Sketch Window Normal Position\" value=\"-8,10,1688,1060\" "
              "default=\"0,0,1,1\"/>\r\n"
              "  <string name=\"Title\" value=\"a &#38; &#34;b&#34; &#60;c&#62;\" "
              "default=\"\"/>\r\n"
              "  <date name=\"When\" value=\"2021-11-05:23:04:09\" "
              "default=\"2014-03-12:07:32:00\"/>\r\n"
              "</userPreferences>\r\n");
}

TEST(ktUserPreferenceIO, SaveAndLoadRoundTripEveryType) {
    fs::path dir = valuestest::freshFolder("prefs_");
    Registry saved;
    userPreferenceBoolIn(u"b", false, saved.map) = true;
    // The lowest int, and the highest unsigned below, would be lost if the reader went through a
    // narrower or wrongly signed type.
    userPreferenceIntIn(u"i", -5, saved.map) = -2147483647 - 1;
    userPreferenceUIntIn(u"u", 7, saved.map) = 4294967295u;
    userPreferenceFloatIn(u"f", 0.25f, saved.map) = -1234.5f;
    // Mixes characters outside ASCII with a literal "#38;", which the reader takes out of strings.
    userPreferenceStringIn(u"s", u"d\u00e9faut", saved.map) = u"caf\u00e9 & #38; \u65e5\u672c";
    userPreferenceDateIn(u"d", ktDateTime(1999, 12, 31, 23, 59, 58), saved.map) =
        ktDateTime(2024, 2, 29, 12, 0, 1);
    // Red and blue lie just beside 0 and 1; after loading they are expected to be exactly 0 and 1.
    userPreferenceColorIn(u"c", ktColor(0.1f, 0.2f, 0.3f, 0.4f), saved.map) =
        ktColor(0.00005f, 0.5f, 0.99995f, 0.75f);
    userPreferenceRectIn(u"r", ktIntRect(1, 2, 3, 4), saved.map) = ktIntRect(-1, -2, 300, 400);
    userPreferencePointIn(u"p", ktIntPoint(5, 6), saved.map) = ktIntPoint(-7, 8);
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    ASSERT_TRUE(io.save(saved.map));

    Registry loaded;
    // An entry that the file does not hold. It must survive the load, which is why the loaded map
    // is larger by one.
    userPreferenceIntIn(u"declared elsewhere", 3, loaded.map);
    ASSERT_TRUE(io.load(loaded.map));
    EXPECT_EQ(loaded.map.size(), saved.map.size() + 1);
    for (auto it = saved.map.begin(); it != saved.map.end(); ++it) {
        SCOPED_TRACE(it.key().asUTF8());
        auto* a = dynamic_cast<ktUserPreference*>(it.value());
        ktUserPreference* b = entry(loaded.map, it.key().asWChar());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->typeName(), a->typeName());
        // "#38;" is dropped from strings on reading; everything else is kept.
        IString expected = a->valueText();
        // Applies the reader's rule to the expected text: "& #38; " becomes "&  ", with both
        // spaces kept. Texts without "#38;" are unchanged.
        expected.replaceAll(u"#38;", IString());
        EXPECT_EQ(b->valueText(), expected);
        EXPECT_EQ(b->defaultText(), a->defaultText());
    }
    // Colours are snapped when read back.
    EXPECT_EQ(userPreferenceColorIn(u"c", ktColor(), loaded.map).red, 0.0f);
    // The ktColor() argument only replaces the default; the reference still shows the loaded
    // value.
    EXPECT_EQ(userPreferenceColorIn(u"c", ktColor(), loaded.map).blue, 1.0f);
}

TEST(ktUserPreferenceIO, StringWithControlCharactersKeepsTheFileReadable) {
    fs::path dir = valuestest::freshFolder("prefs_");
    Registry saved;
    userPreferenceIntIn(u"count", 1, saved.map) = 42;
    // U+0001 is not allowed in XML 1.0 and comes back as U+FFFD. Tab, CR and LF must return
    // unchanged, although an XML parser turns them into spaces when they stand unescaped in an
    // attribute.
    userPreferenceStringIn(u"s", u"", saved.map) = u"a\u0001b\tc\r\nd";
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    ASSERT_TRUE(io.save(saved.map));

    Registry loaded;
    ASSERT_TRUE(io.load(loaded.map));
    // A neighbouring entry shows that the odd string did not make the rest of the file unreadable.
    EXPECT_EQ(userPreferenceIntIn(u"count", 1, loaded.map), 42);
    EXPECT_EQ(IString(userPreferenceStringIn(u"s", u"", loaded.map)), IString(u"a\uFFFDb\tc\r\nd"));
}

// One entry for each rule. The small function below joins value and default with a bar, or answers
// "missing", so each rule is checked in one line.
TEST(ktUserPreferenceIO, ReaderRules) {
    fs::path dir = valuestest::freshFolder("prefs_");
    Registry r;
    ASSERT_TRUE(loadText(dir,
                         wrap("  <BOOL name=\"yes\" value=\"YES\" default=\"no\"/>\n"
                              "  <bool name=\"one\" value=\"1\" default=\"true\"/>\n"
                              "  <Float name=\"comma\" value=\"3,5\" default=\"x\"/>\n"
                              "  <int name=\"px\" value=\"12px\" default=\"abc\"/>\n"
                              "  <uint name=\"neg\" value=\"\" default=\"9\"/>\n"
                              "  <unknown name=\"ignored\" value=\"1\"/>\n"
                              "  <group><int name=\"nested\" value=\"4\" default=\"4\"/></group>\n"
                              "  <rect name=\"half\" value=\"10,20\" default=\"\"/>\n"
                              "  <point name=\"pt\" value=\"3\" default=\"1,2\"/>\n"
                              "  <color name=\"snap\" value=\"0.00005,0.5,1.2\"/>\n"
                              "  <date name=\"date\" value=\"2014-03-12:07:32:05\"/>\n"
                              "  <string name=\"amp\" value=\"x&amp;#38;y\" default=\"\"/>\n"
                              "  <int value=\"8\"/>\n"),
                         r.map));
    auto texts = [&r](const char16_t* name) {
        ktUserPreference* p = entry(r.map, name);
        return p ? std::string(p->valueText().asUTF8()) + "|" + p->defaultText().asUTF8()
                 : std::string("missing");
    };
    // Names of elements and the words for true are matched in any case.
    EXPECT_EQ(texts(u"yes"), "true|false");
    // The digit 1 is not a word for true, so it reads as false.
    EXPECT_EQ(texts(u"one"), "false|true");
    // A comma is taken as the decimal point, so "3,5" is 3.5; a default that is no number becomes
    // 0.
    EXPECT_EQ(texts(u"comma"), "3.500000|0.000000");
    // Reading stops at the first character that is no digit: "12px" gives 12, and "abc" gives 0.
    EXPECT_EQ(texts(u"px"), "12|0");
    EXPECT_EQ(texts(u"neg"), "0|9");
    // An unknown element creates nothing. The reader still goes through the children of one, as
    // the int inside "group" on the next line shows.
    EXPECT_FALSE(r.map.contains(u"ignored"));
    EXPECT_EQ(texts(u"nested"), "4|4");
    // Numbers missing at the end count as 0, so "10,20" has width and height figures of 0 and an
    // empty default is all zeros.
    EXPECT_EQ(texts(u"half"), "10,20,0,0|0,0,0,0");
    EXPECT_EQ(texts(u"pt"), "3,0|1,2");
    // 0.00005 snaps to 0 and 1.2 is held at 1. The absent alpha becomes 1, and the absent default
    // is opaque black.
    EXPECT_EQ(texts(u"snap"),
              "0.000000,0.500000,1.000000,1.000000|0.000000,0.000000,0.000000,1.000000");
    // With no default in the file, the default equals the value that was read.
    EXPECT_EQ(texts(u"date"), "2014-03-12:07:32:05|2014-03-12:07:32:05");
    // The parser turns "&amp;#38;" into "&#38;", and dropping "#38;" from that leaves a single
    // "&".
    EXPECT_EQ(texts(u"amp"), "x&y|");
    EXPECT_EQ(userPreferenceIntIn(u"", 0, r.map), 8); // no name: the empty name
}

TEST(ktUserPreferenceIO, OneUnreadableValueKeepsAllTheOthers) {
    fs::path dir = valuestest::freshFolder("prefs_");
    fs::copy_file(fs::path(KT_TEST_DATA_DIR) / "prefs_one_bad_rect.xml",
                  dir / "userPreferences.xml");
    Registry r;
    ktIntRect& window = userPreferenceRectIn(u"Window", ktIntRect(1, 2, 3, 4), r.map);
    // Set apart from its default 1,2,3,4, so the check after the load can tell a kept value from
    // one put back to its default.
    window = ktIntRect(5, 6, 7, 8);
    ktIntPoint& spot = userPreferencePointIn(u"Spot", ktIntPoint(1, 1), r.map);
    ktColor& ink = userPreferenceColorIn(u"Ink", ktColor(0, 0, 1, 1), r.map);
    ktDateTime& when = userPreferenceDateIn(u"When", ktDateTime(2001, 2, 3), r.map);
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    // Unreadable values do not count as a failure of the load. The references taken above stay
    // valid, since it updates existing records in place.
    EXPECT_TRUE(io.load(r.map));
    // The unreadable ones keep what they had; the rest is read.
    EXPECT_EQ(window, ktIntRect(5, 6, 7, 8));
    EXPECT_EQ(spot, ktIntPoint(1, 1));
    EXPECT_EQ(ink, ktColor(0, 0, 1, 1));
    EXPECT_EQ(when, ktDateTime(2001, 2, 3));
    // The 0 passed here becomes the default only; the 5 was read from the file.
    EXPECT_EQ(userPreferenceIntIn(u"Before", 0, r.map), 5);
    EXPECT_EQ(userPreferenceIntIn(u"After", 0, r.map), 7);
    EXPECT_EQ(userPreferenceStringIn(u"Name", IString(), r.map), IString(u"kept"));
}

TEST(ktUserPreferenceIO, MissingAndDamagedFiles) {
    fs::path dir = valuestest::freshFolder("prefs_");
    Registry r;
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    // Without a file the answer is false and the map stays empty.
    EXPECT_FALSE(io.load(r.map));
    EXPECT_TRUE(r.map.empty());

    fs::copy_file(fs::path(KT_TEST_DATA_DIR) / "prefs_truncated.xml", dir / "userPreferences.xml");
    // Keeps the parser's message out of the test output. It must be paired with GetCapturedStdout,
    // or the output of later tests would stay captured.
    testing::internal::CaptureStdout(); // the parser's message
    EXPECT_FALSE(io.load(r.map));
    testing::internal::GetCapturedStdout();
    // What was read before the damage stays in the map, so a false answer does not mean that
    // nothing was loaded.
    EXPECT_EQ(userPreferenceIntIn(u"First", 0, r.map), 11);
    EXPECT_EQ(userPreferenceIntIn(u"Second", 0, r.map), 22);

    ktUserPreferenceIO empty;
    empty.setFolder(ktOS::Filename(path16(dir)));
    empty.setFileName(ktOS::Filename(IString()));
    ktUserPreferenceIO unnamed;
    unnamed.setFileName(ktOS::Filename(IString(u"updateCheck.xml")));
    // With no folder set, the path is just the file name.
    EXPECT_EQ(unnamed.file().string(), IString(u"updateCheck.xml"));
}

TEST(ktUserPreferenceIO, FailedSaveKeepsTheOldFile) {
    fs::path dir = valuestest::freshFolder("prefs_");
    Registry r;
    // Fifty entries need far more than the 200 bytes allowed below, so the save breaks off
    // partway.
    for (int i = 0; i < 50; ++i)
        userPreferenceIntIn(IString(std::to_string(i).c_str(), ktString::UTF8), i, r.map);
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    ASSERT_TRUE(io.save(r.map));
    const std::string before = readFile(dir / "userPreferences.xml");

    // Gives the new file other content than the old one, so the comparisons can tell them apart.
    // Here the value becomes 99 while the default stays 0.
    userPreferenceIntIn(u"0", 0, r.map) = 99;
    {
        // The block ends the limit before the save is tried again.
        valuestest::FileSizeLimit fullDisk(200);
        EXPECT_FALSE(io.save(r.map));
    }
    EXPECT_EQ(readFile(dir / "userPreferences.xml"), before);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "userPreferences.xml"); // no leftovers
    // The same object can save again after a failure, and this time the changed value reaches the
    // file.
    EXPECT_TRUE(io.save(r.map));
    EXPECT_NE(readFile(dir / "userPreferences.xml"), before);
}

TEST(ktPersistentDataIO, PlacementInTheDataFolder) {
    fs::path dir = valuestest::freshFolder("prefs_");
    {
        // Points the data folder into the test's own folder, so the test does not write among the
        // user's real data.
        ScopedEnv dataHome("XDG_DATA_HOME", (dir / "data").c_str());
        ktUserPreferenceIO io;
        // Backslashes separate folders here even on a system that uses slashes: the text becomes
        // three nested folders.
        EXPECT_TRUE(io.placeInAppData(ktOS::Filename(IString(u"Verniq\\Quillmere Atlas\\2.0"))));
        EXPECT_EQ(
            std::string(io.file().string().asUTF8()),
            (dir / "data" / "Verniq" / "Quillmere Atlas" / "2.0" / "userPreferences.xml").string());
        // The folders are created by the placing itself, before anything is saved; the fresh test
        // folder was empty.
        EXPECT_TRUE(fs::is_directory(dir / "data" / "Verniq" / "Quillmere Atlas" / "2.0"));
        // Only the last part of the path changes, and the folder chosen before stays.
        io.setFileName(ktOS::Filename(IString(u"webLinks.xml")));
        EXPECT_EQ(std::string(io.file().fileName().asUTF8()), "webLinks.xml");
        EXPECT_EQ(std::string(io.file().directory().asUTF8()),
                  (dir / "data" / "Verniq" / "Quillmere Atlas" / "2.0").string());
    }

    // Registries own their records; null entries are allowed.
    ktPersistentDataMap map;
    map[u"a"] = new ktPersistentData(u"a");
    map[u"b"] = nullptr;
    // Deletes the record made with new and then empties the map, so no key is left with a dangling
    // pointer.
    persistentDataMapDestroy(map);
    EXPECT_TRUE(map.empty());
}

} // namespace
