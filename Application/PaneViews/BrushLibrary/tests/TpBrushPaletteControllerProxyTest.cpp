/*
 * Checks what the palette controller proxy does when no window is there, which pane hooks a
 * preference reset or a file chooser calls, and which commands a full library still allows.
 * PaneCalls replaces the global pane hooks with recorders, so a test can compare the exact order
 * of calls. The preset library is a single shared instance, so tests that change it reset it at
 * the start and at the end.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteControllerProxy.h"
#include "Application/PaneViews/BrushLibrary/tests/BrushLibraryTestSupport.h"

#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Components/Platform/Dialogs/FileDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BrushLibTest;

namespace {

// The hook lambdas capture nothing and reach the current recorder through this pointer. It is null
// while no PaneCalls exists.
std::vector<std::string>* gPaneCalls = nullptr;

/// Records what the proxy asks of the brush pane.
class PaneCalls {
public:
    // Installs the recorders in the global hooks. Only one PaneCalls may live at a time, since a
    // second would take over the pointer and its destructor would clear the hooks for both.
    PaneCalls() {
        gPaneCalls = &calls;
        TpBrushLibraryHooks& hooks = brushLibraryHooks();
        hooks.refreshAll = [] { gPaneCalls->push_back("refreshAll"); };
        hooks.applyVisibility = [] { gPaneCalls->push_back("applyVisibility"); };
        hooks.redrawPane = [] { gPaneCalls->push_back("redraw"); };
        // Records the request and answers with a null owner, so the file choosers run without a
        // parent window.
        hooks.dialogOwner = [] {
            gPaneCalls->push_back("owner");
            return static_cast<void*>(nullptr);
        };
    }
    ~PaneCalls() {
        // The hooks go back to their defaults before the pointer is cleared, so no installed
        // recorder is left to write through null.
        brushLibraryHooks() = TpBrushLibraryHooks{};
        gPaneCalls = nullptr;
    }
    std::vector<std::string> calls;
};

} // namespace

// Without a window the view calls must be harmless: show does not make the view visible, and
// nothing is asked of the pane.
TEST(TpBrushPaletteControllerProxy, AnswersWithoutAWindow) {
    PaneCalls pane;
    TpBrushPaletteControllerProxy proxy;
    proxy.show(10, 20, 300, 400, true);
    EXPECT_FALSE(proxy.isViewVisible());
    proxy.refreshView(true);
    proxy.refreshView(false);
    proxy.sizeViewToContent();
    proxy.syncViewToCurrentBrush();
    proxy.addToolTip(0, 0, 10, 10, u"tip");
    proxy.clearToolTips();
    proxy.hide();
    proxy.closeView();
    EXPECT_FALSE(proxy.isViewVisible());
    // Arbitrary start values: menuAnchor must leave both as they are when there is no window to
    // measure from.
    int x = 7, y = 9;
    proxy.menuAnchor(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_TRUE(pane.calls.empty()) << "none of it reaches the pane";
}

// The kinds form a bit mask. Bit 1 asks for refreshAll and applyVisibility, bit 16 for
// applyVisibility and redraw, and the other bits of 15 add nothing.
TEST(TpBrushPaletteControllerProxy, ResetPassesRefreshThePane) {
    struct Case {
        int32_t kinds;
        std::vector<std::string> calls;
    } cases[] = {
        {2, {}},
        {1, {"refreshAll", "applyVisibility"}},
        {15, {"refreshAll", "applyVisibility"}},
        {16, {"applyVisibility", "redraw"}},
        {17, {"refreshAll", "applyVisibility", "applyVisibility", "redraw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kinds " << c.kinds);
        // Made afresh for each case so the list starts empty, and declared before the proxy so it
        // outlives it.
        PaneCalls pane;
        TpBrushPaletteControllerProxy proxy;
        // For 17, which is 1 + 16, both pairs run in turn and applyVisibility is called twice; the
        // calls are not merged.
        proxy.onPreferencesResetDone(c.kinds);
        EXPECT_EQ(pane.calls, c.calls);
    }
    // A reset of something else leaves the library alone in the first pass.
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    library.resetToDefaults();
    // The extra set serves as a marker: a library put back to its defaults would lose it, which
    // the count and the lookup by name below would show.
    ASSERT_TRUE(library.insertGroup(u"Kept Through Other Resets", library.groupCount() - 1, false));
    const int32_t groups = library.groupCount();
    {
        PaneCalls pane;
        TpBrushPaletteControllerProxy proxy;
        // Sent through the general notification while a proxy exists, rather than by calling the
        // proxy itself.
        notifyPreferenceReset(2);
        EXPECT_TRUE(pane.calls.empty());
    }
    EXPECT_EQ(library.groupCount(), groups);
    int32_t index = -1;
    EXPECT_TRUE(library.findGroup(u"Kept Through Other Resets", index));
    library.resetToDefaults();
}

// Scripts the file dialog by rule text and checks the returned path, the proposed filter and the
// request for an owner. Kind kBrushSetArchive proposes ZIP and kind 1 proposes XML.
TEST(TpBrushPaletteControllerProxy, FileChoosersAreThePanesDialogs) {
    const std::string folder = testing::TempDir();
    const std::string existing = folder + "/brushes_in.zip";
    // An empty file is enough, since choosing a file only yields its path and nothing here reads
    // it.
    FILE* f = fopen(existing.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The answer of a save rule has no extension: the dialog adds the one
    // it proposes, which follows the kind.
    struct Case {
        const char* rules;
        bool exporting;
        int kind;
        bool chosen;
        std::string path;
        const char* filters;
    } cases[] = {
        {"openfile * ", false, TpBrushPaletteController::kBrushSetArchive, true, existing,
         "filters: ZIP Files (*.zip); index 1"},
        {"openfile * cancel", false, TpBrushPaletteController::kBrushSetArchive, false, "",
         "filters: ZIP Files (*.zip); index 1"},
        {"savefile * ", true, TpBrushPaletteController::kBrushSetArchive, true,
         folder + "/Mine.zip", "filters: ZIP Files (*.zip); index 1"},
        {"savefile * ", true, 1, true, folder + "/Mine.xml", "filters: XML Files (*.xml); index 1"},
        {"savefile * cancel", true, 1, false, "", "filters: XML Files (*.xml); index 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rules << " kind " << c.kind);
        std::string rule = c.rules;
        // A chosen case needs the path appended to its rule, as the temporary folder is known only
        // at run time. Cancel rules are complete already.
        if (c.chosen)
            rule += c.exporting ? folder + "/Mine" : existing;
        ASSERT_TRUE(platSetFileDialogRulesText(rule + "\n"));
        // Cleared for each case so that the log holds exactly the one dialog opened below.
        platClearFileDialogLog();
        PaneCalls pane;
        TpBrushPaletteControllerProxy proxy;
        // A recognisable start value: cancelling must return false and leave the caller's path
        // alone.
        ktString::IString path(u"untouched");
        const bool chosen = c.exporting ? proxy.chooseExportFile(path, c.kind)
                                        : proxy.chooseImportFile(path, c.kind);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(utf8(path), c.chosen ? c.path : "untouched");
        EXPECT_EQ(pane.calls, std::vector<std::string>{"owner"}) << "the pane owns the dialog";
        const std::vector<std::string> log = platFileDialogLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(c.filters), std::string::npos) << log[0];
    }
    (void)platSetFileDialogRulesText("");
}

// With the library at kMaxGroups, the commands that would add a set are refused, while those
// working on the current set stay enabled.
TEST(TpBrushPaletteController, FullLibraryRefusesNewSets) {
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    library.resetToDefaults();
    TpBrushPaletteControllerProxy proxy;
    // The ASSERT also keeps the loop finite: a failed insert would leave the count unchanged and
    // the condition true for ever.
    while (library.groupCount() < TpBrushPresetLibrary::kMaxGroups)
        ASSERT_TRUE(library.insertGroup(u"", library.groupCount() - 1, false));
    const int32_t last = library.groupCount() - 1;
    proxy.setCurrentSet(last); // an empty set: room for brushes
    struct Case {
        int32_t command;
        bool enabled;
    } cases[] = {
        {TpBrushPaletteController::kNewBrushSet, false},
        {TpBrushPaletteController::kImportBrushSet, false},
        {TpBrushPaletteController::kCopyBrush, true},
        {TpBrushPaletteController::kExportBrushSet, true},
        {TpBrushPaletteController::kRenameBrushSet, true},
        {TpBrushPaletteController::kDeleteBrushSet, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        EXPECT_EQ(proxy.canRunCommand(c.command), c.enabled);
    }
    EXPECT_FALSE(proxy.canRunCommand(600)) << "not a brush command";
    // An invalid current set disables what needs one.
    proxy.setCurrentSet(-5);
    // An index out of range is stored as -1, the value for no current set, and not as it was
    // given.
    EXPECT_EQ(proxy.currentSet(), -1);
    EXPECT_FALSE(proxy.canExportBrushSet());
    EXPECT_FALSE(proxy.canRenameBrushSet());
    EXPECT_FALSE(proxy.canDeleteBrushSet());
    // A set of the program's own brushes cannot be deleted.
    proxy.setCurrentSet(0);
    EXPECT_FALSE(proxy.canDeleteBrushSet());
    library.resetToDefaults();
    // Resetting drops the added sets, so there is room for a new one again.
    EXPECT_TRUE(proxy.canNewBrushSet());
}
