/*
 * Checks how marking-menu definitions get their defaults, pass through the shared saved collection
 * and survive the XML file. The saved menus are process-wide state reached through free functions,
 * so the tests that use them clear them around their work. The file tests take a scratch folder
 * from the fixture: one stores the factory menus, saves, clears and loads again, the other writes
 * hand-made bodies and compares what the loader keeps. Looking up a saved menu by name also
 * creates it when it is missing, which some checks rely on and others guard against.
 */
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMIO.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMarkingMenuMgrAtlas.h"
#include "Application/Overlays/MarkingMenu/TpMMDefinition.h"

#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using markMenuTest::text;

// The marking-menu file written with the given body in a scratch folder of
// the test.
class MarkingMenuFile : public testing::Test {
protected:
    void SetUp() override {
        // Menus left by an earlier test would win over new ones of the same name, so the
        // collection has to start empty.
        clearSavedMarkingMenus();
        // The folder carries the test's name, so tests of this fixture don't share a file; one
        // left by an earlier run is deleted before the folder is made.
        folder = testing::TempDir() + "mmfile-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::remove((folder + "/LagoonMMDefinition.xml").c_str());
        std::string make = "mkdir -p '" + folder + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
        io.setFolder(ktOS::Filename(ktString::IString(folder.c_str(), ktString::UTF8)));
    }
    void TearDown() override { clearSavedMarkingMenus(); }

    void writeFile(const std::string& body) {
        // Binary mode keeps the bytes as given, with no newline translation.
        std::ofstream out(folder + "/LagoonMMDefinition.xml", std::ios::binary);
        out << body;
    }
    std::string readFile() {
        std::ifstream in(folder + "/LagoonMMDefinition.xml", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder;
    TpLagoonMMIO io;
};

} // namespace

TEST(TpMMDefinition, DefaultsAndSetters) {
    TpMMDefinition d;
    EXPECT_EQ(text(d.name), u"MM: no name");
    EXPECT_EQ(text(d.tooltip), u"MM: no tooltip");
    EXPECT_TRUE(d.overlayImages.empty());
    EXPECT_TRUE(d.commands.empty());
    EXPECT_FALSE(d.isDefined());
    d.setCommands(1, 2, 3, 4, 5, 6, 7, 8);
    // The second call replaces the eight ids instead of appending to them, which would give
    // sixteen.
    d.setCommands(9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(d.commands, (std::vector<int32_t>{9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(TpLagoonMarkingMenuMgr, FactoryNamesTitlesAndImages) {
    TpLagoonMarkingMenuMgrAtlas manager;
    EXPECT_EQ(text(manager.menuName(3)), u"MM3");
    EXPECT_EQ(text(manager.menuTitle(0)), u"Tools | Views");
    EXPECT_EQ(text(manager.menuTitle(7)), u"");
    // The strings start as "x" so that a call which leaves them alone can be told from one that
    // empties them: after index 7 the first still reads "x", after index 6 it holds an image name.
    ktString::IString n(u"x"), d(u"x"), r(u"x"), p(u"x");
    manager.overlayImages(7, n, d, r, p);
    EXPECT_EQ(text(n), u"x");
    manager.overlayImages(6, n, d, r, p);
    EXPECT_EQ(text(n), u"NubMMRight.png");
    EXPECT_EQ(text(d), u"NubMMRight.png");
    EXPECT_EQ(text(r), u"NubMMRight_over.png");
    EXPECT_EQ(text(p), u"NubMMRight_pressed.png");
    int32_t ids[8] = {};
    manager.defaultCommands(4, ids);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 8),
              (std::vector<int32_t>{542, 543, 541, 587, 585, 550, 544, 551}));
    EXPECT_TRUE(manager.keepsUserMenus());
}

TEST(TpLagoonMMData, SavedMenusKeepTheFirstOfAName) {
    clearSavedMarkingMenus();
    TpMMDefinition first, second;
    first.setTooltip(u"first");
    second.setTooltip(u"second");
    storeMarkingMenu(u"MM2", first);
    storeMarkingMenu(u"MM2", second);
    EXPECT_EQ(text(savedMarkingMenu(u"MM2").tooltip), u"first");
    // A name not saved yet gets a default definition.
    EXPECT_EQ(text(savedMarkingMenu(u"MM9").name), u"MM: no name");
    // Storing "MM2" twice counts once, and the look-up of "MM9" just above added the second entry.
    EXPECT_EQ(savedMarkingMenus().size(), 2);
    clearSavedMarkingMenus();
}

TEST_F(MarkingMenuFile, TheFactoryMenusComeBackAsTheyWereWritten) {
    TpLagoonMarkingMenuMgrAtlas manager;
    std::vector<TpMMDefinition> written;
    for (int32_t i = 0; i < 7; ++i) {
        TpMMDefinition d;
        d.setName(manager.menuName(i));
        d.setTooltip(manager.menuTitle(i));
        ktString::IString n, dis, r, p;
        manager.overlayImages(i, n, dis, r, p);
        d.setOverlayImages(n, dis, r, p);
        int32_t ids[8];
        manager.defaultCommands(i, ids);
        d.setCommands(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7]);
        storeMarkingMenu(manager.menuName(i), d);
        written.push_back(d);
    }
    // An undefined menu is not written.
    savedMarkingMenu(u"MM7");
    ASSERT_TRUE(io.save(savedMarkingMenus()));
    const std::string file = readFile();
    EXPECT_NE(file.find("<LagoonMMDefinition version=\"1.1\""), std::string::npos);
    // The look-up of "MM7" created an entry without commands, so it is in the collection but must
    // be absent from the file; the count of seven after loading confirms it.
    EXPECT_EQ(file.find("MM7"), std::string::npos);
    // Emptying the memory first makes sure the checks below see what came from the file.
    clearSavedMarkingMenus();
    ASSERT_TRUE(io.load(savedMarkingMenus()));
    ASSERT_EQ(savedMarkingMenus().size(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TpMMDefinition& d = savedMarkingMenu(manager.menuName(i));
        EXPECT_EQ(text(d.name), text(written[size_t(i)].name));
        EXPECT_EQ(text(d.tooltip), text(written[size_t(i)].tooltip));
        // The size is asserted before the loop because indexing a shorter vector would be
        // undefined.
        ASSERT_EQ(d.overlayImages.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(text(d.overlayImages[k]), text(written[size_t(i)].overlayImages[k]));
        EXPECT_EQ(d.commands, written[size_t(i)].commands);
    }
}

TEST_F(MarkingMenuFile, ReadingCasesOfTheFile) {
    struct Case {
        const char* what;
        std::string body;
        bool loads;
        std::vector<std::string> names;
        std::vector<int32_t> mm0Commands;
        std::u16string mm0Tooltip;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // A menu with fewer than eight commands is expected to be filled up with 9999, and one with
    // more to lose the surplus. The id is the number in a command's second attribute, whatever its
    // name: name="0" value="500" gives 500, while value="7" name="532" gives 532. Digits count up
    // to the first other character, so "5x" gives 5. A missing version or "2.0" loads and "1.0" is
    // refused. A syntax error makes the load fail, yet MM0, which was complete before it, stays.
    const std::vector<Case> cases = {
        {"three commands are padded",
         head + "<LagoonMMDefinition version=\"1.1\"><MM name=\"MM0\">"
                "<MMCmd name=\"0\" value=\"500\"/><MMCmd name=\"1\" value=\"501\"/>"
                "<MMCmd name=\"2\" value=\"502\"/></MM></LagoonMMDefinition>",
         true,
         {"MM0"},
         {500, 501, 502, 9999, 9999, 9999, 9999, 9999},
         u"MM: no tooltip"},
        {"ten commands keep eight",
         head + "<LagoonMMDefinition><MM name=\"MM0\">" +
             [] {
                 // Ids 600 to 609 are written and 600 to 607 are expected back.
                 std::string s;
                 for (int i = 0; i < 10; ++i)
                     s += "<MMCmd name=\"" + std::to_string(i) + "\" value=\"" +
                          std::to_string(600 + i) + "\"/>";
                 return s;
             }() +
             "</MM></LagoonMMDefinition>",
         true,
         {"MM0"},
         {600, 601, 602, 603, 604, 605, 606, 607},
         u"MM: no tooltip"},
        {"lower case names, value then name, first tooltip attribute",
         head + "<lagoonmmdefinition version=\"2.0\"><mm name=\"MM0\">"
                "<mmtooltip text=\"Hello\"/><mmcmd value=\"7\" "
                "name=\"532\"/></mm></lagoonmmdefinition>",
         true,
         {"MM0"},
         {532, 9999, 9999, 9999, 9999, 9999, 9999, 9999},
         u"Hello"},
        {"the first of a name wins",
         head + "<LagoonMMDefinition><MM name=\"MM0\">"
                "<MMTooltip value=\"one\"/></MM><MM name=\"MM0\"><MMTooltip value=\"two\"/></MM>"
                "</LagoonMMDefinition>",
         true,
         {"MM0"},
         {9999, 9999, 9999, 9999, 9999, 9999, 9999, 9999},
         u"one"},
        {"version 1.0 is refused",
         head + "<LagoonMMDefinition version=\"1.0\"><MM name=\"MM0\">"
                "</MM></LagoonMMDefinition>",
         false,
         {},
         {},
         u""},
        {"a malformed file keeps what came before the error",
         head + "<LagoonMMDefinition><MM name=\"MM0\"><MMCmd name=\"0\" value=\"5x\"/></MM>"
                "<MM name=\"MM1\"><MMCmd </LagoonMMDefinition>",
         false,
         {"MM0"},
         {5, 9999, 9999, 9999, 9999, 9999, 9999, 9999},
         u"MM: no tooltip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, MM0 from the row before would win over the one being loaded.
        clearSavedMarkingMenus();
        writeFile(c.body);
        EXPECT_EQ(io.load(savedMarkingMenus()), c.loads);
        std::vector<std::string> names;
        for (auto it = savedMarkingMenus().begin(); it != savedMarkingMenus().end(); ++it)
            names.push_back(it.key().asUTF8());
        EXPECT_EQ(names, c.names);
        // Rows that expect no menu skip this part, since looking MM0 up would create it.
        if (!c.names.empty()) {
            const TpMMDefinition& d = savedMarkingMenu(u"MM0");
            EXPECT_EQ(d.commands, c.mm0Commands);
            EXPECT_EQ(text(d.tooltip), c.mm0Tooltip);
        }
    }
    // A file that is not there loads nothing and changes nothing.
    clearSavedMarkingMenus();
    // The file of the last row is still there and has to go before the load.
    std::remove((folder + "/LagoonMMDefinition.xml").c_str());
    EXPECT_FALSE(io.load(savedMarkingMenus()));
    EXPECT_TRUE(savedMarkingMenus().empty());
}
