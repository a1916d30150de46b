/*
 * Checks the preferences logic without its window: limits on typed numbers, reset warnings and
 * resets, the marking menu editor and the cloud storage switch. The validators are static and are
 * fed tables of typed values with the expected answer, substitute and message. The editor tests
 * share a fixture that builds a tool and then an editor over it, the editor reaching the tool
 * through a file-level pointer. Message boxes are answered by rules set beforehand. Saved menus,
 * answer rules and the installed cloud manager are shared between tests, so they are cleared
 * around their use.
 */
#include "Application/Dialogs/TpLagoonEditorController.h"
#include "Application/Dialogs/TpPreferencesController.h"
#include "Application/Dialogs/TpPreferencesLagoon.h"
#include "Application/Document/TpSketchUnits.h"
#include "Application/Shell/TpCloudService.h"
#include "Application/Shell/TpCloudServiceManager.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using ktString::IString;

namespace {

// Makes a string object of the characters, so that a comparison with a literal goes by content;
// two raw pointers would be compared by address.
std::u16string text(const IString& s) {
    return s.asWChar();
}

// A controller with the window side left out.
class PortablePreferences : public TpPreferencesController {
public:
    void show(TpSketchWindowController*, int32_t) override {}
    void afterApply() override { ++afterApplyCalls; }
    void beforeApply() override {}
    int afterApplyCalls = 0;
};

// A tool manager of the test's own (the process-wide one is left alone).
class OwnToolManager : public TpSketchToolManager {
public:
    OwnToolManager() = default;
};

// The editor is given a plain function to find its tool. Such a function cannot capture the
// fixture, so the fixture leaves its tool in this pointer for testTool() to return.
TpMM* gTool = nullptr;
TpMM* testTool() {
    return gTool;
}

} // namespace

TEST(TpPreferencesController, UndoQueueSizeIsKeptBetweenOneAndSeventyFive) {
    // The nearest value stays at its initial 0 when the number is accepted. 4000000000 does not
    // fit a signed 32-bit integer: read as one it would be negative and end at 1, so the expected
    // 75 holds the check to unsigned arithmetic.
    struct Case {
        uint32_t typed;
        bool accepted;
        uint32_t nearest;
    } cases[] = {{0, false, 1}, {1, true, 0},    {30, true, 0},
                 {75, true, 0}, {76, false, 75}, {4000000000u, false, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        uint32_t nearest = 0;
        IString message;
        EXPECT_EQ(TpPreferencesController::validateUndoQueueSize(c.typed, nearest, message),
                  c.accepted);
        EXPECT_EQ(nearest, c.nearest);
        EXPECT_EQ(text(message), c.accepted ? u""
                                            : u"A value between 1 and 75 is required. The nearest "
                                              u"value was substituted.");
    }
}

TEST(TpPreferencesController, ARefusedResolutionGetsTheDefaultOfItsUnit) {
    // A refused resolution is not moved to the nearest limit: 0.0005 per cm becomes 50, not 0.001.
    // Both limits, 0.001 and 100000, are themselves accepted, and the unknown unit -1 gets the
    // same 100 as pixels per inch.
    struct Case {
        float typed;
        int32_t unit;
        bool accepted;
        float substitute;
    } cases[] = {
        {0.0005f, TpSketchUnits::kPixelsPerCm, false, 50.0f},
        {0.0f, TpSketchUnits::kPixelsPerInch, false, 100.0f},
        {200000.0f, TpSketchUnits::kPixelsPerMm, false, 5.0f},
        {-3.0f, -1, false, 100.0f},
        {0.001f, TpSketchUnits::kPixelsPerInch, true, 0.0f},
        {100000.0f, TpSketchUnits::kPixelsPerMm, true, 0.0f},
        {300.0f, TpSketchUnits::kPixelsPerInch, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        float substitute = 0.0f;
        IString message;
        EXPECT_EQ(TpPreferencesController::validateResolution(c.typed, c.unit, substitute, message),
                  c.accepted);
        EXPECT_EQ(substitute, c.substitute);
        EXPECT_EQ(text(message), c.accepted ? u"" : u"The default value was substituted.");
    }
}

TEST(TpPreferencesController, CanvasSidesKeepToTheSideAndAreaLimits) {
    // With -1 for the other side only the side limits apply; otherwise the area limit lowers the
    // upper end: 40,960,000 / 30000 is 1365.33, cut to 1365. In other units the pixel limits are
    // converted at 100 pixels per inch, so 16 pixels are 0.16 inch or 0.16 x 2.54 = 0.4064 cm. The
    // message shortens that to 0.406, while the substitute keeps the further digit.
    struct Case {
        float typed;
        int32_t unit;
        int32_t otherPixels;
        bool accepted;
        float nearest;
        const char16_t* message;
    } cases[] = {
        {15.0f, 0, -1, false, 16.0f,
         u"A value between 16 pixels and 30000 pixels is required. The nearest value was "
         u"substituted."},
        {16.0f, 0, -1, true, 0.0f, u""},
        {30000.0f, 0, -1, true, 0.0f, u""},
        {30001.0f, 0, -1, false, 30000.0f,
         u"A value between 16 pixels and 30000 pixels is required. The nearest value was "
         u"substituted."},
        // 30000 x 2000 is more than 40,960,000 pixels.
        {2000.0f, 0, 30000, false, 1365.0f,
         u"A value between 16 pixels and 1365 pixels is required. The nearest value was "
         u"substituted."},
        {1365.0f, 0, 30000, true, 0.0f, u""},
        // 0.1 inch at 100 pixels/inch is 10 pixels: the low end is 0.16 inch.
        {0.1f, 1, -1, false, 0.16f,
         u"A value between 0.16 inches and 300 inches is required. The nearest value was "
         u"substituted."},
        {0.0f, 2, -1, false, 0.4064f,
         u"A value between 0.406 cm and 762 cm is required. The nearest value was "
         u"substituted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        float nearest = 0.0f;
        IString message;
        EXPECT_EQ(TpPreferencesController::validateCanvasDimension(c.typed, c.unit, 100.0f,
                                                                   TpSketchUnits::kPixelsPerInch,
                                                                   nearest, message, c.otherPixels),
                  c.accepted);
        EXPECT_NEAR(nearest, c.nearest, 1e-4);
        EXPECT_EQ(text(message), c.message);
    }
}

TEST(TpPreferencesController, ResetWarningsNameWhatIsLost) {
    EXPECT_EQ(text(TpPreferencesController::resetWarning(1)),
              u"The Brush Palette and Library will be reset to factory default. All your "
              u"customized brushes will be removed.");
    EXPECT_EQ(text(TpPreferencesController::resetWarning(2)),
              u"The Color Palette will be reset to factory default. All your color swatches will "
              u"be cleared.");
    EXPECT_EQ(text(TpPreferencesController::resetWarning(15)),
              u"All preference settings will be reset to factory defaults.");
    // 3 is 1 and 2 together and still gives no text, so the kinds are matched as whole numbers and
    // not bit by bit.
    for (int32_t kind : {0, 4, 8, 16, 3})
        EXPECT_TRUE(TpPreferencesController::resetWarning(kind).isEmpty()) << kind;
}

TEST(TpPreferencesLagoon, HotspotEntriesAreReadLikeAFormattedScan) {
    // Blanks before a number are skipped, but a blank between the equals sign and the bracket
    // makes the entry fail. A missing radius becomes 25. When an entry is refused the outputs keep
    // their -1, even for (7,x,9), where the first number could be read.
    struct Case {
        const char16_t* layout;
        const char16_t* name;
        bool found;
        int32_t x, y, r;
    } cases[] = {
        {kLagoonEditorLayout, u"MM2", true, 131, 87, 25},
        {kLagoonEditorLayout, u"MM1", true, 96, 111, 35},
        {kLagoonEditorLayout, u"MM5", true, 6, 141, 20},
        {kLagoonEditorLayout, u"mm0", true, 55, 131, 26},
        {u"hotspot[mm3]=(7,8,9)", u"MM3", true, 7, 8, 9},
        {u"Hotspot[MM3]= (7,8,9)", u"MM3", false, -1, -1, -1},
        {u"Hotspot[MM3]=(7,x,9)", u"MM3", false, -1, -1, -1},
        {u"Hotspot[MM3]=(  7,   8)", u"MM3", true, 7, 8, 25},
        {kLagoonEditorLayout, u"MM6", false, -1, -1, -1},
        {u"", u"MM0", false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(IString(c.layout).asUTF8()) + " / " + IString(c.name).asUTF8());
        IString layout(c.layout);
        // The layout is put in upper case before the call, but the name is passed as written:
        // "mm0" has to be found too, so the parser cannot rely on the case of the name.
        layout.toUpper();
        int32_t x = -1, y = -1, r = -1;
        EXPECT_EQ(parseHotspot(layout, IString(c.name), x, y, r), c.found);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(r, c.r);
    }
}

// The editor over the marking-menu tool of a tool manager of its own, with
// the program's pictures.
class LagoonEditor : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
        // The static initialiser starts GDI+ at the first SetUp that gets here, and later ones in
        // the same process pass over it.
        static bool started = [] {
            ULONG_PTR token = 0;
            Gdiplus::GdiplusStartupInput input;
            Gdiplus::GdiplusStartup(&token, &input, nullptr);
            return true;
        }();
        (void)started;
        // Menus saved by an earlier test would otherwise still be there when the new tool is made,
        // so this comes before its construction.
        clearSavedMarkingMenus();
        markingMenuHooks() = TpMMHooks();
        tool_ = std::make_unique<TpMM>(&manager_);
        // Set before the editor is made, so that testTool() answers with this tool from the
        // editor's first call on.
        gTool = tool_.get();
        editor_ = std::make_unique<TpLagoonEditorController>(&testTool);
    }
    void TearDown() override {
        // The editor goes before the tool it works on, and the pointer is cleared once the tool is
        // gone so that it does not dangle. manager_ is declared ahead of both and so outlives
        // them.
        editor_.reset();
        tool_.reset();
        gTool = nullptr;
        clearSavedMarkingMenus();
    }

    OwnToolManager manager_;
    std::unique_ptr<TpMM> tool_;
    std::unique_ptr<TpLagoonEditorController> editor_;
};

TEST_F(LagoonEditor, TheSixSpotsLieWhereTheLayoutPutsThem) {
    // Rows 0 to 5 are the circles of MM0 to MM5 as centre x, centre y and radius, the same numbers
    // that the parser gives for the layout.
    const int32_t expected[6][3] = {{55, 131, 26}, {96, 111, 35}, {131, 87, 25},
                                    {159, 56, 25}, {179, 18, 25}, {6, 141, 20}};
    editor_->resetToDefaults();
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        int32_t x = 0, y = 0, r = 0;
        ASSERT_TRUE(editor_->spotCircle(i, x, y, r));
        EXPECT_EQ(x, expected[i][0]);
        EXPECT_EQ(y, expected[i][1]);
        EXPECT_EQ(r, expected[i][2]);
    }
    ilImage* picture = editor_->lagoonImage(1.0f);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getWidth(), 251);
    EXPECT_EQ(picture->getHeight(), 200);
}

TEST_F(LagoonEditor, ClicksPickSpotsAndCandidatesChangeTheirIcons) {
    EXPECT_EQ(editor_->selectedMenu(), 0);
    // The point is within a pixel of the centre (131, 87) of spot 2. It is about 43 from the
    // centre of spot 1, whose radius is 35, so the two circles do not compete for it.
    EXPECT_TRUE(editor_->selectMenuAt(131.4f, 86.6f));
    EXPECT_EQ(editor_->selectedMenu(), 2);
    // Between the spots nothing is picked and the choice stays.
    EXPECT_FALSE(editor_->selectMenuAt(240.0f, 190.0f));
    EXPECT_EQ(editor_->selectedMenu(), 2);

    ilImageRef before(editor_->lagoonImage(1.0f));
    EXPECT_TRUE(editor_->replaceMenuIcon(5));
    EXPECT_EQ(text(editor_->spotIconName(2)), u"Generic1MM.png");
    EXPECT_NE(editor_->lagoonImage(1.0f), nullptr);

    // The nub spot keeps its icon.
    EXPECT_TRUE(editor_->selectMenuAt(6.0f, 141.0f));
    EXPECT_EQ(editor_->selectedMenu(), 5);
    const IString nub = editor_->spotIconName(5);
    EXPECT_FALSE(editor_->replaceMenuIcon(0));
    EXPECT_EQ(text(editor_->spotIconName(5)), text(nub));

    // OK writes the icons into the definitions; Cancel puts the old back.
    editor_->apply();
    // The selection has moved on to spot 5 by now, so apply() must write the earlier change to
    // spot 2 and not just the selected spot. Entry 3 takes the pressed picture that goes with the
    // new icon.
    EXPECT_EQ(text(savedMarkingMenu(u"MM2").overlayImages[0]), u"Generic1MM.png");
    EXPECT_EQ(text(savedMarkingMenu(u"MM2").overlayImages[3]), u"Generic1MM_pressed.png");
    editor_->restoreDefinitions();
    EXPECT_EQ(text(savedMarkingMenu(u"MM2").overlayImages[0]), u"ColoursMM.png");
}

TEST_F(LagoonEditor, AnItemPickedInThePreviewTakesTheCommandChosen) {
    ktMarkMenu* menu = editor_->currentMarkMenu();
    ASSERT_NE(menu, nullptr);
    // Item 1 is used below, so there must be at least two items; a failed check ends the test
    // before the access.
    ASSERT_GT(menu->itemCount(), 1);
    ktMarkItem* item = menu->itemAt(1);
    const ktMarkPosition centre = item->centre();
    ASSERT_TRUE(editor_->selectItemAt(centre.x(), centre.y()));
    EXPECT_EQ(editor_->selectedItem(), 1);
    // The tool's menu is asked by position and not by item index, so the item's position is noted
    // before the command is changed.
    const int32_t position = item->position.position;
    editor_->assignCommand(532);
    // The new command is in the tool's own menu straight away, with no apply() in between.
    EXPECT_EQ(tool_->menuAt(0)->markMenu().dataAtPosition(position), 532);
    EXPECT_EQ(editor_->selectedCommand(), 532);
    // Resetting gives the factory command back.
    editor_->resetToDefaults();
    EXPECT_NE(tool_->menuAt(0)->markMenu().dataAtPosition(position), 532);
}

TEST_F(LagoonEditor, TheCommandListStartsWithTheFileSection) {
    const auto& list = editor_->commandList();
    // The list is keyed by command id, so it is turned round to be read by row. Two entries on one
    // row would overwrite each other here and leave byRow smaller than the list, which the size
    // check catches.
    std::map<int32_t, int32_t> byRow;
    for (const auto& [id, entry] : list)
        byRow[entry.position] = id;
    ASSERT_EQ(byRow.size(), list.size()) << "two entries share a row";
    ASSERT_GE(byRow.size(), 5u);
    EXPECT_EQ(byRow[0], 683);
    EXPECT_EQ(text(list.at(683).label), u"File:");
    // Rows 1 to 4 hold the commands 541 to 544, and their labels start with five blanks, which
    // sets them in under the heading in row 0.
    for (int32_t row = 1; row <= 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(byRow[row], 540 + row);
        EXPECT_EQ(text(list.at(540 + row).label).substr(0, 5), u"     ");
    }
    for (int32_t gone : {524, 575, 613, 622, 639, 654})
        EXPECT_EQ(list.count(gone), 0u) << gone;
    EXPECT_EQ(text(list.at(691).label), u"DIY Brushes:");
}

TEST_F(LagoonEditor, AFactoryResetAnsweredCancelChangesNothing) {
    PortablePreferences preferences;
    // A reference to the bound value itself, so whatever the controller writes during a reset can
    // be seen here without asking again.
    uint32_t& undo = *preferences.bindings().undoQueueSize;
    undo = 12;
    platSetAutoAnswerRulesText("messagebox * cancel\n");
    EXPECT_FALSE(preferences.resetFactoryDefaults(15));
    EXPECT_EQ(undo, 12u);
    EXPECT_FALSE(preferences.lagoonChanged());
    // The rule names the start of the expected question, so that OK is tied to this text and not
    // given to just any message box.
    platSetAutoAnswerRulesText("messagebox \"All preference settings*\" ok\n");
    EXPECT_TRUE(preferences.resetFactoryDefaults(15));
    EXPECT_EQ(undo, 30u);
    EXPECT_TRUE(preferences.lagoonChanged());
    platSetAutoAnswerRulesText("");
    // Another kind asks nothing and resets nothing.
    undo = 12;
    EXPECT_FALSE(preferences.resetFactoryDefaults(8));
    EXPECT_EQ(undo, 12u);
}

namespace {

// A signed-in account of a service of the test's own.
class AccountService : public TpCloudService {
public:
    IString displayName() const override { return IString(u"Test Vault"); }
    bool isSignedIn() const override { return true; }
    IString accountName() const override { return name; }
    IString userId() const override { return IString(u"user-7"); }
    // The switch starts off and is separate from the kept preference, which lets the test tell
    // which of the two the controller reads.
    bool isStorageEnabled() const override { return storage; }
    void setStorageEnabled(bool enabled) override { storage = enabled; }
    void signIn(void*) override { ++signIns; }
    IString name;
    bool storage = false;
    int signIns = 0;
};

class OneServiceManager : public TpCloudServiceManager {
public:
    // The service is borrowed, not owned, so it has to live as long as this manager may be asked
    // for it.
    explicit OneServiceManager(TpCloudService* service) : service_(service) {}
    TpCloudService* cloudService() override { return service_; }

private:
    TpCloudService* service_;
};

} // namespace

// Without a service the storage switch is kept in the preferences for one,
// nobody is signed in and asking to sign in says that none is configured;
// with a service its account answers and its switch follows.
TEST(TpPreferencesController, CloudStorageWithAndWithoutAService) {
    PortablePreferences preferences;
    bool& kept = userPreferenceBool(u"Cloud Storage Enabled", false);
    kept = false;
    {
        SCOPED_TRACE("no service");
        EXPECT_FALSE(preferences.hasCloudService());
        preferences.setCloudStorageEnabled(true);
        EXPECT_TRUE(kept);
        EXPECT_TRUE(preferences.isCloudStorageEnabled());
        EXPECT_FALSE(preferences.isSignedIn());
        EXPECT_EQ(text(preferences.userName()), u"");
        // The log is emptied first so that the count of one below covers just the question raised
        // by signIn().
        platClearAutoAnswerLog();
        platSetAutoAnswerRulesText("messagebox \"No cloud storage service is configured*\" ok\n");
        EXPECT_FALSE(preferences.signIn(nullptr));
        const std::vector<std::string> answered = platAutoAnswerLog();
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_NE(answered[0].find("No cloud storage service is configured"), std::string::npos);
        platSetAutoAnswerRulesText("");
        EXPECT_NE(text(TpPreferencesController::cloudNotSignedInMessage(false)).find(u"configured"),
                  std::u16string::npos);
    }
    // Blanks and tabs are trimmed from both ends of the account name. If nothing remains, as with
    // three blanks or an empty name, the user id is shown in its place.
    const struct {
        const char16_t* accountName;
        const char16_t* shown;
    } names[] = {{u"  Ada Lovelace \t", u"Ada Lovelace"}, {u"   ", u"user-7"}, {u"", u"user-7"}};
    for (const auto& c : names) {
        SCOPED_TRACE(std::string(IString(c.accountName).asUTF8()));
        AccountService service;
        service.name = IString(c.accountName);
        OneServiceManager manager(&service);
        // The preferences object was made before any manager was installed and is used again for
        // each name, so it must look the service up when asked and not remember what it found at
        // construction.
        TpCloudServiceManager::install(&manager);
        EXPECT_TRUE(preferences.hasCloudService());
        EXPECT_TRUE(preferences.isSignedIn());
        EXPECT_EQ(text(preferences.userName()), c.shown);
        EXPECT_EQ(text(preferences.userId()), u"user-7");
        // The kept preference is still true from the part without a service, so false can only
        // come from the new service.
        EXPECT_FALSE(preferences.isCloudStorageEnabled()) << "the service's switch, not the kept one";
        preferences.setCloudStorageEnabled(true);
        EXPECT_TRUE(service.storage);
        EXPECT_TRUE(preferences.signIn(nullptr));
        EXPECT_EQ(service.signIns, 1);
        // Both the manager and the service are locals of this loop pass, so the installed pointer
        // is taken away before they go out of scope.
        TpCloudServiceManager::install(nullptr);
    }
    kept = false;
}
