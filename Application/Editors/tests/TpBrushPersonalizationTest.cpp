/*
 * Checks how the brush personalization dialog fills its icon list, picks the three button
 * pictures, enables OK and returns the user's choice, and how brush names are filtered. The real
 * controller runs against an in-memory dialog, whose overrides record what it is told to display
 * and answer what the test has "chosen". Icon files are stubs in a temporary directory, while a
 * separate set of names decides which pictures can show. Tests set the brush's fields first, then
 * call initialise(), change the fake's state directly, and call the controller again to see its
 * response.
 */
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/TpBrushPersonalizationController.h"
#include "Application/Shell/TpBrushPresetIconManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

using ktString::IString;

namespace {

std::string personalUtf8(const IString& text) {
    return text.asUTF8();
}

IString personalText(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

// Icon folders in a temporary directory: the user's and the installed one.
class PersonalIconFolders : public TpBrushPresetIconManager {
public:
    // Both folders are created here, so an icon can be added straight away and a folder without
    // icons still exists. The root must be cleared before construction, not after.
    explicit PersonalIconFolders(const std::filesystem::path& root)
        : TpBrushPresetIconManager(IString(u"test")), user_(root / "user"),
          installed_(root / "installed") {
        std::filesystem::create_directories(user_);
        std::filesystem::create_directories(installed_);
    }
    IString installedIconFolder() override { return personalText(installed_.string()); }
    IString userIconFolder() override { return personalText(user_.string()); }
    IString textureIconFolder() override { return IString(); }

    void add(bool user, const std::string& name) {
        // The content is no real picture: here a file only has to exist. The temporary stream
        // closes at the end of the statement, so the file is complete when add() returns.
        std::ofstream((user ? user_ : installed_) / name) << "png";
    }

private:
    std::filesystem::path user_;
    std::filesystem::path installed_;
};

// The dialog's controls in memory; a picture "shows" when its file is in
// `showable` or is one of the two markers.
class FakePersonalizationDialog : public TpBrushPersonalizationController {
public:
    explicit FakePersonalizationDialog(PersonalIconFolders* icons) : icons_(icons) {}

    bool run(TpSketchWindowController*) override { return true; }
    void setNameText(const IString& t) override { nameBox = t; }
    void getNameText(IString& t) override { t = nameBox; }
    void addIconName(const IString& t) override { rows.push_back(personalUtf8(t)); }
    void getSelectedIconName(IString& n) override {
        // Row 0 is "Default", so it answers an empty name just as -1, no selection, does. Only
        // rows from 1 up name an icon.
        n = selected >= 1 ? personalText(rows[size_t(selected)]) : IString();
    }
    // Compares in lower case, so "comet" finds the row "Comet". An empty name or one without a row
    // falls back to row 0, "Default", and never leaves the list unselected.
    void selectIconName(const IString& n) override {
        selected = 0;
        IString wanted = n;
        wanted.toLower();
        for (size_t i = 0; !n.isEmpty() && i < rows.size(); ++i) {
            IString row = personalText(rows[i]);
            row.toLower();
            if (row == wanted) {
                selected = int(i);
                break;
            }
        }
    }
    // -1 differs from row 0, which lets a test tell a cleared list from one standing on "Default".
    void clearIconSelection() override { selected = -1; }
    bool setNormalImage(const IString& f, const IString& tip) override { return show(0, f, tip); }
    bool setOverImage(const IString& f, const IString& tip) override { return show(1, f, tip); }
    bool setPressedImage(const IString& f, const IString& tip) override {
        return show(2, f, tip);
    }
    void enableOK(bool on) override { okEnabled = on; }
    void enableIconList(bool on) override { listEnabled = on; }
    void enableUseTexture(bool on) override { useTextureEnabled = on; }
    void setUseTextureChecked(bool on) override { useTextureChecked = on; }

    IString nameBox;
    std::vector<std::string> rows;
    int selected = -1;
    // Indexed by state: 0 normal, 1 over, 2 pressed. Each entry keeps the last file passed, so a
    // marker set after a failed picture replaces that picture's name.
    std::string shown[3];
    std::string tips[3];
    // Bare file names, matched with their letter case, unlike the rows. Whether a file exists in a
    // folder plays no part here.
    std::set<std::string> showable;
    bool okEnabled = false;
    // This and the next flag start as true, so a test that expects false proves that the
    // controller switched the control off.
    bool listEnabled = true;
    bool useTextureEnabled = true;
    bool useTextureChecked = false;

protected:
    TpBrushPresetIconManager* iconManager() override { return icons_; }

private:
    bool show(int i, const IString& f, const IString& tip) {
        shown[i] = personalUtf8(f);
        tips[i] = personalUtf8(tip);
        // The prefix test accepts the default icon's pictures as well as the two markers, so
        // setting any of them succeeds even when it isn't in the set.
        return showable.count(shown[i]) || shown[i].rfind("palette_", 0) == 0;
    }
    // Not owned; the icon folders must outlive the dialog.
    PersonalIconFolders* icons_;
};

// Gives each test fresh folders and a dialog with its name and default icon set but not yet
// initialised, so the test can still choose the icon and texture it opens with.
class BrushPersonalizationTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs out of each other's folders. Removing
        // the path first clears leftovers of a run that ended before TearDown.
        root_ = std::filesystem::temp_directory_path() /
                ("personalize-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        icons_ = std::make_unique<PersonalIconFolders>(root_);
        for (const char* state : {".png", "_over.png", "_press.png"}) {
            // "Pencil" is in both folders with different letter case, so the list must merge the
            // two into one row, while "Comet" is only installed.
            icons_->add(true, std::string("Pencil") + state);
            icons_->add(false, std::string("pencil") + state);
            icons_->add(false, std::string("Comet") + state);
        }
        dialog_ = std::make_unique<FakePersonalizationDialog>(icons_.get());
        for (const char* s : {"Pencil.png", "Pencil_over.png", "Pencil_press.png", "Comet.png",
                              "Comet_over.png", "Comet_press.png", "palette_pen.png",
                              "palette_pen_over.png", "palette_pen_press.png", "Ink.png",
                              "Ink_over.png", "Ink_press.png"})
            dialog_->showable.insert(s);
        dialog_->name = u"My Pen";
        dialog_->defaultIconName = u"palette_pen";
    }
    void TearDown() override {
        // The dialog goes first because it holds a plain pointer to the icon folders.
        dialog_.reset();
        icons_.reset();
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path root_;
    std::unique_ptr<PersonalIconFolders> icons_;
    std::unique_ptr<FakePersonalizationDialog> dialog_;
};

} // namespace

// User icons come first, each name once whatever its letter case; the
// markers and state files of an icon are not rows.
TEST(TpBrushPersonalizationController, IconRowsUserFirstWithoutCaseDuplicates) {
    const std::vector<ktOS::Filename> user = {ktOS::Filename(IString(u"/u/Pencil.png")),
                                              ktOS::Filename(IString(u"/u/Sample.png"))};
    const std::vector<ktOS::Filename> program = {ktOS::Filename(IString(u"/p/Comet.png")),
                                                 ktOS::Filename(IString(u"/p/pencil.png")),
                                                 ktOS::Filename(IString(u"/p/SAMPLE.png"))};
    std::vector<std::string> rows;
    for (const IString& row : TpBrushPersonalizationController::iconRowNames(user, program))
        rows.push_back(personalUtf8(row));
    EXPECT_EQ(rows, (std::vector<std::string>{"Pencil", "Sample", "Comet"}));
}

// Opening: the name, "Default" then the folders' icons, the brush's icon
// selected and its three pictures shown; a brush without texture cannot
// use one.
TEST_F(BrushPersonalizationTest, OpensOnTheBrushAndItsIcon) {
    // Lower case on purpose: the brush's "comet" must select row 2 and show "Comet.png", spelled
    // as the row is.
    dialog_->iconName = u"comet";
    dialog_->initialise();
    EXPECT_EQ(personalUtf8(dialog_->nameBox), "My Pen");
    EXPECT_EQ(dialog_->rows, (std::vector<std::string>{"Default", "Pencil", "Comet"}));
    EXPECT_EQ(dialog_->selected, 2);
    EXPECT_EQ(dialog_->shown[0], "Comet.png");
    EXPECT_EQ(dialog_->shown[1], "Comet_over.png");
    EXPECT_EQ(dialog_->shown[2], "Comet_press.png");
    EXPECT_TRUE(dialog_->okEnabled);
    EXPECT_FALSE(dialog_->useTextureEnabled);
    EXPECT_FALSE(dialog_->cancelled);

    // "Default" shows the default icon's pictures and answers no icon.
    dialog_->selected = 0;
    // Assigning the row in the fake notifies nobody, so the test makes the call that follows a
    // user's choice.
    dialog_->refreshIconImages();
    EXPECT_EQ(dialog_->shown[0], "palette_pen.png");
    dialog_->nameBox = u"Inky";
    EXPECT_TRUE(dialog_->apply());
    EXPECT_TRUE(dialog_->iconName.isEmpty());
    EXPECT_EQ(personalUtf8(dialog_->name), "Inky");
}

// A state that cannot be shown gets a marker with its tip: "invalid" when
// the file is there, "missing" when not; OK waits for a choice that shows
// all three.
TEST_F(BrushPersonalizationTest, StatesThatCannotShowGetMarkersAndBlockOk) {
    // Only the name leaves the set; the file stays in the installed folder, which is what makes
    // this state "invalid" rather than "missing".
    dialog_->showable.erase("Comet_over.png"); // there, but not an icon
    dialog_->iconName = u"Comet";
    dialog_->initialise();
    EXPECT_EQ(dialog_->shown[0], "Comet.png");
    EXPECT_EQ(dialog_->shown[1], "palette_invalid.png");
    EXPECT_EQ(dialog_->tips[1], personalUtf8(dialog_->invalidText));
    EXPECT_EQ(dialog_->tips[0], "");
    EXPECT_FALSE(dialog_->okEnabled);

    dialog_->rows.push_back("Ghost"); // a row whose files are gone
    // The rows are now Default, Pencil, Comet, Ghost, so 3 is the new one. No file of that name
    // was ever added to either folder.
    dialog_->selected = 3;
    dialog_->refreshIconImages();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialog_->shown[i], "palette_missing.png");
        EXPECT_EQ(dialog_->tips[i], "Missing. See Help for more details.");
    }
    EXPECT_FALSE(dialog_->okEnabled);
    dialog_->selected = 1;
    dialog_->refreshIconImages();
    EXPECT_TRUE(dialog_->okEnabled);
}

// "Use texture as icon": on clears and disables the list and shows the
// texture's icon; off gives the list back on the icon the dialog opened
// with, not the row chosen since.
TEST_F(BrushPersonalizationTest, TextureIconTakesTheListAwayAndGivesItBack) {
    dialog_->iconName = u"Pencil";
    // "Ink" is in neither icon folder, so its pictures can only come from the texture's name:
    // "Ink.tif" leads to "Ink.png" and its two other states.
    dialog_->textureName = u"/textures/Ink.tif";
    dialog_->useTextureAsIcon = true;
    dialog_->initialise();
    EXPECT_TRUE(dialog_->useTextureEnabled);
    EXPECT_TRUE(dialog_->useTextureChecked);
    EXPECT_EQ(dialog_->selected, -1);
    EXPECT_FALSE(dialog_->listEnabled);
    EXPECT_EQ(dialog_->shown[0], "Ink.png");
    EXPECT_EQ(dialog_->shown[2], "Ink_press.png");
    EXPECT_TRUE(dialog_->okEnabled);

    dialog_->setUseTextureAsIcon(false);
    EXPECT_TRUE(dialog_->listEnabled);
    EXPECT_EQ(dialog_->selected, 1);
    // Moves to "Comet" before switching on and off again. Going back to row 1, "Pencil", shows
    // that the opening icon is restored and not the latest row.
    dialog_->selected = 2;
    dialog_->setUseTextureAsIcon(true);
    dialog_->setUseTextureAsIcon(false);
    EXPECT_EQ(dialog_->selected, 1) << "off must select the icon the dialog opened with";
    EXPECT_EQ(dialog_->shown[0], "Pencil.png");

    // OK while the texture is used answers no list icon.
    dialog_->setUseTextureAsIcon(true);
    EXPECT_TRUE(dialog_->apply());
    EXPECT_TRUE(dialog_->iconName.isEmpty());
    EXPECT_TRUE(dialog_->useTextureAsIcon);
}

// Tab and DEL are dropped without a replacement, while accented letters, spaces and the slash
// stay. The DEL literal is split in two because a hex escape takes in every hex digit after it,
// and "D" and "e" would count as such.
TEST(TpBrushEditorController, BrushNamesKeepAllButControlCharacters) {
    const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {{u"Soft Pencil", "Soft Pencil"},
                 {u"Tab\there", "Tabhere"},
                 {u"\x7f"
                  u"Del",
                  "Del"},
                 {u"\u00c9l\u00e8ve / 2", "\xc3\x89l\xc3\xa8ve / 2"},
                 {u"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(personalUtf8(TpBrushEditorController::keepAllowedNameCharacters(IString(c.in))), c.out);
}
