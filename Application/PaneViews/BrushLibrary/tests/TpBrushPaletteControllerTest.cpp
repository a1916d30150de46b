/*
 * Runs the palette controller's commands, made through its proxy, against the real preset library:
 * making, renaming and dropping brushes and sets, folding, and preference resets. PaletteScope
 * prepares the library and selection and holds scripted answers for the dialogs. The script
 * functions install hooks that read those answers through PaletteScope::gScope, so a scope must
 * exist before a command can open a dialog. Its destructor undoes the shared state, which lets
 * each test or table case start from the defaults.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteControllerProxy.h"
#include "Application/PaneViews/BrushLibrary/tests/BrushLibraryTestSupport.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Presets/TpBrushPresetGroup.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BrushLibTest;

namespace {

/// The library the controller works on, as the program installs it, with
/// the answers of the windows above the controller scripted.
class PaletteScope {
public:
    // Resets the library before installing it as the preset source, then publishes this scope to
    // the hooks. Clearing the answer log here is what limits messages() to this scope.
    PaletteScope() : library(TpBrushPresetLibrary::instance()) {
        useProgramFiles();
        library.resetToDefaults();
        installBrushPresetSource(&library);
        gScope = this;
        platClearAutoAnswerLog();
    }
    // Clears the global hooks along with gScope, so scopes must follow one another and never
    // overlap. The library is detached as preset source and the selection reset, because both
    // outlive the test.
    ~PaletteScope() {
        gScope = nullptr;
        brushLibraryHooks() = TpBrushLibraryHooks{};
        library.resetToDefaults();
        installBrushPresetSource(nullptr);
        resetBrushSelection();
        userPreferenceBool(u"AutoCollapse", false) = false;
    }
    /// A set of the user's holding `count` copies of the first brush.
    int32_t userSet(const char16_t* name, int32_t count, std::vector<int32_t>* ids = nullptr) {
        // Appends behind the last set, so indexes handed out earlier stay valid and the new set's
        // index is groupCount() - 1.
        EXPECT_TRUE(library.insertGroup(name, library.groupCount() - 1, false));
        const int32_t set = library.groupCount() - 1;
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            // Position -1 appends, so ids come out in slot order and ids[i] is the brush at index
            // i.
            EXPECT_TRUE(library.copyPresetTo(library.cmdIdAt(0, 0), id, set, -1, true, false));
            if (ids)
                ids->push_back(id);
        }
        return set;
    }
    /// The message boxes shown since the scope began.
    std::vector<std::string> messages() const {
        // Picks the message boxes out of the platform's log, which can hold other automatic
        // answers too.
        std::vector<std::string> shown;
        for (const std::string& line : platAutoAnswerLog())
            if (line.find("message box") != std::string::npos)
                shown.push_back(line);
        return shown;
    }

    TpBrushPresetLibrary& library;
    // The new brush dialog's answer.
    bool dialogConfirms = true;
    bool basedOnCurrent = true;
    // With -1 and an empty file the dialog names neither a kind nor a file; a test sets the one it
    // needs.
    int32_t brushKind = -1;
    std::u16string brushFile;
    // The name editor's answers, one a call; past the end it cancels.
    std::vector<std::u16string> names;
    // Counts answers handed out, not calls: a call that finds the list used up cancels without
    // counting.
    size_t namesAsked = 0;

    static PaletteScope* gScope;
};

PaletteScope* PaletteScope::gScope = nullptr;

// Installs a dialog that copies the scope's answers out. It fills them in even when it reports a
// cancel, so the controller has to go by the return value.
void scriptNewBrushDialog() {
    brushLibraryHooks().runNewBrushDialog = [](bool& based, int32_t& kind,
                                               ktString::IString& file) {
        PaletteScope& s = *PaletteScope::gScope;
        based = s.basedOnCurrent;
        kind = s.brushKind;
        file = ktString::IString(s.brushFile.c_str());
        return s.dialogConfirms;
    };
}

// Installs a name editor that hands out scope.names one by one. When they run out it returns false
// and leaves the name untouched, which also ends a loop that keeps asking.
void scriptNameEditor() {
    brushLibraryHooks().editBrushSetName = [](TpBrushPaletteController&, ktString::IString& name,
                                              int32_t, int32_t) {
        PaletteScope& s = *PaletteScope::gScope;
        if (s.namesAsked >= s.names.size())
            return false;
        name = ktString::IString(s.names[s.namesAsked++].c_str());
        return true;
    };
}

// True if at least one line contains the text; an empty list gives false.
bool mentions(const std::vector<std::string>& lines, const char* text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Covers a cancelled dialog, a copy, a brush of a given kind, and a full set. Brushes are appended
// to the current set, or become the first brush of a new set placed right after it.
TEST(TpBrushPaletteController, NewBrushGoesIntoTheCurrentSetOrANewOneAfterIt) {
    struct Case {
        const char* what;
        int32_t brushesInSet; // -1: no set of the user's is current
        bool confirms;
        bool basedOnCurrent;
        bool made;
        bool newSet;
    } cases[] = {
        {"cancelled", 2, false, true, false, false},
        {"a copy of the current brush", 2, true, true, true, false},
        {"a brush of a kind", 2, true, false, true, false},
        {"the current set is full", 18, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteScope scope;
        TpBrushPresetLibrary& library = scope.library;
        scriptNewBrushDialog();
        scope.dialogConfirms = c.confirms;
        scope.basedOnCurrent = c.basedOnCurrent;
        scope.brushKind = 1;
        std::vector<int32_t> ids;
        // At least one brush is needed, because ids.front() is selected below. With 18 brushes and
        // a limit of 18 the set is full; with 2 it has room.
        const int32_t set = scope.userSet(u"Mine", c.brushesInSet, &ids);
        ASSERT_TRUE(library.setMaxCount(set, 18));
        // Another user set after it, folded, to see the new set's place.
        const int32_t after = scope.userSet(u"After", 0);
        // Folded beforehand so that the check for an unfolded target proves something when the
        // brush goes into this set.
        ASSERT_TRUE(library.setCollapsed(set, true));
        selectBrush(ids.front());
        TpBrushPaletteControllerProxy palette;
        palette.setCurrentSet(set);
        const int32_t groups = library.groupCount();
        // True even for the cancelled dialog, so the result does not tell whether a brush was
        // made. The counts below do.
        EXPECT_TRUE(palette.newBrush());
        if (!c.made) {
            EXPECT_EQ(library.presetCount(set), c.brushesInSet);
            EXPECT_EQ(library.groupCount(), groups);
            EXPECT_EQ(currentBrushId(), ids.front());
            continue;
        }
        const int32_t target = c.newSet ? set + 1 : set;
        EXPECT_EQ(library.groupCount(), c.newSet ? groups + 1 : groups);
        EXPECT_EQ(library.presetCount(target), c.newSet ? 1 : c.brushesInSet + 1);
        // The new brush is expected in the last place. The palette must have made both it and its
        // set current.
        const int32_t made = library.cmdIdAt(target, library.presetCount(target) - 1);
        EXPECT_EQ(palette.currentBrushId(), made);
        EXPECT_EQ(palette.currentSet(), target);
        EXPECT_FALSE(library.isCollapsed(target)) << "its set is unfolded";
        if (c.newSet) {
            // The new set took index set + 1, which "After" held before, so that one has moved up
            // by one.
            EXPECT_EQ(utf8(library.groupName(after + 1)), "After");
        }
    }
}

// The scope's answers keep basedOnCurrent at true, yet the file is still tried: a file in the
// answer takes precedence over copying the current brush.
TEST(TpBrushPaletteController, NewBrushFromABadFileTellsWhy) {
    PaletteScope scope;
    scriptNewBrushDialog();
    const std::string bad = testing::TempDir() + "/not_a_brush.xml";
    FILE* f = fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Well-formed XML that holds no brush, so the import fails on the content and not on opening
    // the file.
    fputs("<nothing/>", f);
    fclose(f);
    scope.brushFile = std::u16string(bad.begin(), bad.end());
    const int32_t groups = scope.library.groupCount();
    TpBrushPaletteControllerProxy palette;
    EXPECT_TRUE(palette.newBrush());
    EXPECT_EQ(scope.library.groupCount(), groups);
    EXPECT_TRUE(mentions(scope.messages(), "Custom brush imports failure."));
}

// No dialog hook is installed here. The command still returns true, but adds neither a set nor a
// brush.
TEST(TpBrushPaletteController, NewBrushWithoutTheDialogMakesNothing) {
    PaletteScope scope;
    const int32_t groups = scope.library.groupCount();
    const int32_t brushes = scope.library.presetCount(0);
    TpBrushPaletteControllerProxy palette;
    palette.setCurrentSet(0);
    EXPECT_TRUE(palette.newBrush());
    EXPECT_EQ(scope.library.groupCount(), groups);
    EXPECT_EQ(scope.library.presetCount(0), brushes);
}

// A blank name brings a warning and a further question, and blanks around a real name are trimmed.
// Cancelling ends the loop, returns false and keeps the old name.
TEST(TpBrushPaletteController, RenamingAsksAgainUntilANameIsGiven) {
    struct Case {
        const char* what;
        std::vector<std::u16string> names;
        bool renamed;
        const char* name;
        int warnings;
    } cases[] = {
        {"a name", {u"Sketches"}, true, "Sketches", 0},
        {"blanks, then a name", {u"   ", u"  Inks "}, true, "Inks", 1},
        {"blanks, then cancelled", {u"  "}, false, "Mine", 1},
        {"cancelled", {}, false, "Mine", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteScope scope;
        scriptNameEditor();
        scope.names = c.names;
        const int32_t set = scope.userSet(u"Mine", 1);
        TpBrushPaletteControllerProxy palette;
        palette.setCurrentSet(set);
        EXPECT_EQ(palette.renameBrushSet(), c.renamed);
        EXPECT_EQ(utf8(scope.library.groupName(set)), c.name);
        int warnings = 0;
        for (const std::string& line : scope.messages())
            warnings +=
                line.find("The brush set name is already used or empty.") != std::string::npos;
        // One warning for each blank answer: "   " followed by "  Inks " gives 1, and cancelling
        // adds none.
        EXPECT_EQ(warnings, c.warnings);
    }
    // No current set: nothing is asked.
    PaletteScope scope;
    scriptNameEditor();
    scope.names = {u"Never"};
    TpBrushPaletteControllerProxy palette;
    // With no set to rename the call returns true at once. The unused answer "Never" shows that
    // the editor was not opened, as opening it would have raised namesAsked.
    palette.setCurrentSet(-1);
    EXPECT_TRUE(palette.renameBrushSet());
    EXPECT_EQ(scope.namesAsked, 0u);
}

// The brush that moves is the current one; the arguments of dropBrush name the brush and set it
// lands on. Later steps build on the order left by earlier ones.
TEST(TpBrushPaletteController, DroppingMovesTheCurrentBrush) {
    PaletteScope scope;
    TpBrushPresetLibrary& library = scope.library;
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    const int32_t setA = scope.userSet(u"A", 3, &a);
    const int32_t setB = scope.userSet(u"B", 2, &b);
    selectBrush(a[0]);
    TpBrushPaletteControllerProxy palette;
    palette.setCurrentBrush(a[0], setA, false);
    // Onto itself: nothing.
    palette.dropBrush(a[0], setA);
    EXPECT_EQ(library.cmdIdAt(setA, 0), a[0]);
    // Within its set onto the third place.
    palette.dropBrush(a[2], setA);
    // A was a0, a1, a2 and is now a1, a2, a0: the brush takes the index its target had before the
    // move.
    EXPECT_EQ(library.cmdIdAt(setA, 2), a[0]);
    // Into another set, before the brush it was dropped on.
    palette.setCurrentBrush(a[0], setA, false);
    palette.dropBrush(b[1], setB);
    EXPECT_EQ(library.presetCount(setA), 2);
    ASSERT_EQ(library.presetCount(setB), 3);
    // B was b0, b1 and is now b0, a0, b1. The set the brush went to has become the current one.
    EXPECT_EQ(library.cmdIdAt(setB, 1), a[0]);
    EXPECT_EQ(library.groupIndexOf(a[0]), setB);
    EXPECT_EQ(palette.currentSet(), setB);
    // A brush of a set that keeps its brushes does not move.
    library.group(setA)->allowsDragOut = false;
    palette.setCurrentBrush(a[1], setA, false);
    // The flag belongs to the set the brush would leave, so B's own settings play no part in the
    // refusal.
    EXPECT_FALSE(palette.isCurrentBrushMovable());
    palette.dropBrush(b[0], setB);
    EXPECT_EQ(library.groupIndexOf(a[1]), setA);
    EXPECT_EQ(library.presetCount(setB), 3);
}

// Folding depends on the AutoCollapse preference. The result tells whether a set was actually
// folded, so a repeated call gives false.
TEST(TpBrushPaletteController, AutoCollapseFoldsTheOtherSets) {
    PaletteScope scope;
    TpBrushPresetLibrary& library = scope.library;
    TpBrushPaletteControllerProxy palette;
    EXPECT_FALSE(palette.collapseOtherSets(1)) << "off by default";
    for (int32_t i = 0; i < library.groupCount(); ++i)
        EXPECT_FALSE(library.isCollapsed(i));
    userPreferenceBool(u"AutoCollapse", false) = true;
    EXPECT_TRUE(palette.collapseOtherSets(1));
    for (int32_t i = 0; i < library.groupCount(); ++i)
        EXPECT_EQ(library.isCollapsed(i), i != 1) << i;
    EXPECT_FALSE(palette.collapseOtherSets(1)) << "nothing left to fold";
}

// Sends commands by number through runCommand. True means the command was handled, not that it
// changed something.
TEST(TpBrushPaletteController, EveryMenuCommandRuns) {
    PaletteScope scope;
    TpBrushPaletteControllerProxy palette;
    const int32_t groups = scope.library.groupCount();
    palette.setCurrentSet(0);
    EXPECT_TRUE(palette.runCommand(TpBrushPaletteController::kNewBrushSet));
    EXPECT_EQ(scope.library.groupCount(), groups + 1);
    // Scripted only now, so the new set above was made with no name editor installed.
    scriptNameEditor();
    scope.names = {u"Renamed"};
    palette.setCurrentSet(1);
    EXPECT_TRUE(palette.runCommand(TpBrushPaletteController::kRenameBrushSet));
    EXPECT_EQ(utf8(scope.library.groupName(1)), "Renamed");
    EXPECT_TRUE(palette.runCommand(TpBrushPaletteController::kNewBrush)) << "no dialog: nothing";
    EXPECT_FALSE(palette.runCommand(600));
}

// A reset of the brush preferences gives the palette its default width
// again; a reset of other preferences leaves the width the user chose.
TEST(TpBrushPaletteController, BrushPreferenceResetRestoresThePaletteWidth) {
    PaletteScope scope;
    TpBrushPaletteControllerProxy palette;
    // Written through the returned reference, to a value other than the default 3 so that a reset
    // can be seen.
    userPreferenceInt(u"Brush Palette Width", 3) = 5;
    // The unrelated kind has to come first: after kind 1 the width is 3 again, and a wrongly
    // handled kind 2 would go unnoticed. Ending on kind 1 also leaves the default behind, since
    // the scope does not restore this preference.
    palette.onPreferencesReset(2);
    EXPECT_EQ(palette.columnCount(), 5);
    palette.onPreferencesReset(1);
    EXPECT_EQ(palette.columnCount(), 3);
}
