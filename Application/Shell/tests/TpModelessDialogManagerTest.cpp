/*
 * Checks the manager that remembers where the modeless dialogs stand and which are open. Its
 * values live in the process-wide preference registry: the tests compare them with the default
 * tables, move them all away and see which ones a reset brings back. The last test replaces the
 * functions that show dialogs with recorders and checks which are called, and in what order, for
 * each mix of pane and palette interface. The manager is one shared object, so each test sets the
 * state it needs and clears up at its end.
 */
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

struct PointDefault {
    const char16_t* key;
    ktIntPoint value;
};
struct BoolDefault {
    const char16_t* key;
    bool value;
};
struct IntDefault {
    const char16_t* key;
    int32_t value;
};

// The default of the points below, with the exception of the Color Editor Palette Size.
constexpr ktIntPoint kNone(32767, 32767);

// The 11 points, 6 flags and 2 numbers of these tables make up the 19 preferences.
const PointDefault kPoints[] = {
    {u"Brush Editor Position", kNone},   {u"Brush Palette Position", kNone},
    {u"Brush Palette Size", kNone},      {u"Color Editor Position", kNone},
    {u"Color Editor Size", kNone},       {u"Color Editor Palette Size", ktIntPoint(0, 180)},
    {u"Nuvex Library Position", kNone},  {u"Tool Palette Position", kNone},
    {u"Layers Editor Position", kNone},  {u"Image Color Editor Position", kNone},
    {u"Image Color Editor Size", kNone},
};
const BoolDefault kBools[] = {
    {u"Brush Editor Visible", false}, {u"Brush Palette Visible", true},
    {u"Color Editor Visible", false}, {u"Nuvex Library Visible", false},
    {u"Tool Palette Visible", true},  {u"Layers Editor Visible", false},
};
const IntDefault kInts[] = {{u"Brush Palette Dock Position", 4},
                            {u"Tool Palette Dock Position", 1}};

// Moves every dialog preference off its default.
void changeAll(TpModelessDialogManager& m) {
    // Every value must differ from its default, or countAtDefault would count it as reset when it
    // was not. The two palettes are visible by default, so they are the ones set to false; the
    // docks leave 4 and 1 for 7 and 9.
    m.setBrushEditorPosition(1, 2);
    m.setBrushEditorVisible(true);
    m.setBrushPalettePosition(3, 4);
    m.setBrushPaletteVisible(false);
    m.setBrushPaletteDockPosition(7);
    m.setBrushPaletteSize(5, 6);
    m.setColorEditorPosition(7, 8);
    m.setColorEditorVisible(true);
    m.setColorEditorSize(9, 10);
    m.setColorEditorPaletteSize(11, 12);
    m.setNuvexLibraryPosition(13, 14);
    m.setNuvexLibraryVisible(true);
    m.setToolPalettePosition(15, 16);
    m.setToolPaletteVisible(false);
    m.setToolPaletteDockPosition(9);
    m.setLayersEditorPosition(17, 18);
    m.setLayersEditorVisible(true);
    m.setImageColorEditorPosition(19, 20);
    m.setImageColorEditorSize(21, 22);
}

// How many of the 19 preferences of each group stand at their default.
struct AtDefault {
    // At most 6, 6 and 7. The groups are those of the reset flags, not of the dialog names.
    int brush = 0, colour = 0, general = 0;
};

AtDefault countAtDefault(TpModelessDialogManager& m) {
    AtDefault n;
    int32_t x, y;
    // Takes the getter as a member pointer, so all points share one comparison. The result is a
    // bool that adds 1 to the sum when both coordinates match.
    auto point = [&](void (TpModelessDialogManager::*get)(int32_t&, int32_t&) const,
                     ktIntPoint def) {
        (m.*get)(x, y);
        return x == def.x && y == def.y;
    };
    n.brush = point(&TpModelessDialogManager::getBrushEditorPosition, kNone) +
              !m.isBrushEditorVisible() +
              point(&TpModelessDialogManager::getBrushPalettePosition, kNone) +
              m.isBrushPaletteVisible() + (m.getBrushPaletteDockPosition() == 4) +
              point(&TpModelessDialogManager::getBrushPaletteSize, kNone);
    // The Nuvex Library is reset together with the colour dialogs.
    n.colour = point(&TpModelessDialogManager::getColorEditorPosition, kNone) +
               !m.isColorEditorVisible() +
               point(&TpModelessDialogManager::getColorEditorSize, kNone) +
               point(&TpModelessDialogManager::getColorEditorPaletteSize, ktIntPoint(0, 180)) +
               point(&TpModelessDialogManager::getNuvexLibraryPosition, kNone) +
               !m.isNuvexLibraryVisible();
    // The Image Color Editor belongs here and not to the colour group: 3 values for the tool
    // palette, 2 for the layers editor and 2 for this one make 7.
    n.general = point(&TpModelessDialogManager::getToolPalettePosition, kNone) +
                m.isToolPaletteVisible() + (m.getToolPaletteDockPosition() == 1) +
                point(&TpModelessDialogManager::getLayersEditorPosition, kNone) +
                !m.isLayersEditorVisible() +
                point(&TpModelessDialogManager::getImageColorEditorPosition, kNone) +
                point(&TpModelessDialogManager::getImageColorEditorSize, kNone);
    return n;
}

std::vector<std::string> gShown;

// Each entry just records its name, so no dialog is created and the list shows the order of the
// calls.
TpModelessDialogManager::DialogShows recordingShows() {
    TpModelessDialogManager::DialogShows shows;
    shows.brushEditor = [] { gShown.push_back("brush editor"); };
    shows.layerPane = [] { gShown.push_back("layer pane"); };
    shows.layersEditor = [] { gShown.push_back("layers editor"); };
    shows.brushPalette = [] { gShown.push_back("brush palette"); };
    shows.brushPane = [] { gShown.push_back("brush pane"); };
    shows.toolPalette = [] { gShown.push_back("tool palette"); };
    shows.toolPane = [] { gShown.push_back("tool pane"); };
    shows.nuvexLibrary = [] { gShown.push_back("nuvex library"); };
    shows.colorEditor = [] { gShown.push_back("color editor"); };
    return shows;
}

} // namespace

TEST(TpModelessDialogManager, RegistersTheNineteenPreferencesWithTheirDefaults) {
    // The preferences exist once the manager does, so it is fetched before the reset and the
    // lookups.
    TpModelessDialogManager& m = TpModelessDialogManager::instance();
    // Flag 16 resets all three groups, whatever other tests have left behind.
    notifyPreferenceReset(16);
    for (const PointDefault& p : kPoints) {
        SCOPED_TRACE(IString(p.key).asUTF8());
        EXPECT_EQ(userPreferencePoint(IString(p.key)), p.value);
    }
    for (const BoolDefault& b : kBools) {
        SCOPED_TRACE(IString(b.key).asUTF8());
        EXPECT_EQ(userPreferenceBool(IString(b.key)), b.value);
    }
    for (const IntDefault& i : kInts) {
        SCOPED_TRACE(IString(i.key).asUTF8());
        EXPECT_EQ(userPreferenceInt(IString(i.key)), i.value);
    }
    // The getters and setters are the registered values themselves.
    m.setToolPalettePosition(40, 50);
    EXPECT_EQ(userPreferencePoint(IString(u"Tool Palette Position")), ktIntPoint(40, 50));
    // The lookup returns a reference, so this assignment changes the stored value and the getter
    // must see it.
    userPreferenceBool(IString(u"Layers Editor Visible")) = true;
    EXPECT_TRUE(m.isLayersEditorVisible());
    notifyPreferenceReset(16);
}

TEST(TpModelessDialogManager, ResetTouchesOnlyTheGroupsOfItsFlags) {
    TpModelessDialogManager& m = TpModelessDialogManager::instance();
    struct Case {
        int32_t flags;
        bool brush, colour, general;
    };
    // The flags are bits: 1 is brush, 2 is colour and 8 is general, so 3 resets the first two. 4
    // touches none of these, while 15 and 16 reset all of them.
    const Case cases[] = {
        {1, true, false, false},  {2, false, true, false}, {8, false, false, true},
        {4, false, false, false}, {15, true, true, true},  {16, true, true, true},
        {3, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Repeated for each case, since the reset before it has put some values back.
        changeAll(m);
        notifyPreferenceReset(c.flags);
        const AtDefault n = countAtDefault(m);
        // A group that was not asked for must count 0: a partial reset would show up as a number
        // in between.
        EXPECT_EQ(n.brush, c.brush ? 6 : 0);
        EXPECT_EQ(n.colour, c.colour ? 6 : 0);
        EXPECT_EQ(n.general, c.general ? 7 : 0);
    }
    notifyPreferenceReset(16);
}

TEST(TpModelessDialogManager, RestoreShowsTheVisibleDialogsOfTheInterfacesInUse) {
    TpModelessDialogManager& m = TpModelessDialogManager::instance();
    TpModelessDialogManager::setDialogShows(recordingShows());
    // Restores the two variables when the test ends, since the loop changes them directly.
    ScopedEnv hide("KLV_HIDE_PANE_UI");
    ScopedEnv palette("KLV_SHOW_PALETTE_UI");
    struct Case {
        const char* name;
        const char* hidePane;
        const char* showPalette;
        std::vector<std::string> shown;
    };
    // What counts is whether a variable is set, not its text: an empty string hides the panes or
    // shows the palettes just as "1" does, and null means unset. The brush editor, the library and
    // the colour editor appear in every case, as they belong to neither interface.
    const Case cases[] = {
        {"pane interface",
         nullptr,
         nullptr,
         {"brush editor", "layer pane", "brush pane", "tool pane", "nuvex library",
          "color editor"}},
        {"palette interface",
         "1",
         "1",
         {"brush editor", "layers editor", "brush palette", "tool palette", "nuvex library",
          "color editor"}},
        {"both",
         nullptr,
         "",
         {"brush editor", "layer pane", "layers editor", "brush palette", "brush pane",
          "tool palette", "tool pane", "nuvex library", "color editor"}},
        {"neither", "", nullptr, {"brush editor", "nuvex library", "color editor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hidePane ? setenv("KLV_HIDE_PANE_UI", c.hidePane, 1) : unsetenv("KLV_HIDE_PANE_UI");
        c.showPalette ? setenv("KLV_SHOW_PALETTE_UI", c.showPalette, 1)
                      : unsetenv("KLV_SHOW_PALETTE_UI");
        // Six flags cover nine dialogs: the layer pane, brush pane and tool pane follow the flags
        // of the layers editor, brush palette and tool palette.
        m.setBrushEditorVisible(true);
        m.setLayersEditorVisible(true);
        m.setBrushPaletteVisible(true);
        m.setToolPaletteVisible(true);
        m.setNuvexLibraryVisible(true);
        m.setColorEditorVisible(true);
        gShown.clear();
        m.restoreDialogs();
        // The whole list is compared, so the order in which the dialogs are shown counts as well.
        EXPECT_EQ(gShown, c.shown);
    }

    // Hidden dialogs stay hidden; absent dialogs are skipped.
    unsetenv("KLV_HIDE_PANE_UI");
    unsetenv("KLV_SHOW_PALETTE_UI");
    notifyPreferenceReset(16); // brush palette and tool palette visible by default
    gShown.clear();
    TpModelessDialogManager::DialogShows some;
    // The brush palette is visible too, but its pane has no function here, so restoring has to
    // pass over it and still reach the tool pane.
    some.toolPane = recordingShows().toolPane;
    TpModelessDialogManager::setDialogShows(some);
    m.restoreDialogs();
    EXPECT_EQ(gShown, std::vector<std::string>{"tool pane"});
    // An empty set takes the recorders out again, so later calls do not write to the list.
    TpModelessDialogManager::setDialogShows({});
}
