/*
 * Drives the library controller through picks, drops, colour changes from elsewhere and preference
 * resets, and checks what reaches the rest of the program. Hooks replace the brush and tool calls
 * and write into one shared record, while a controller subclass counts refreshes. A pick goes from
 * the controller into the library's current entry, the brush colour and the remembered
 * preferences; a drop then acts on the colour that was picked last. The fixture therefore clears
 * the record and the preferences before it builds the controller, which restores the remembered
 * pick as it starts.
 */
#include "Application/ColorLibrary/TpNuvexLibraryController.h"

#include "Application/ColorLibrary/tests/ColorLibraryTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/ktActionManager.h"

#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/Base/Values/ktUserPreference.h"

#include <gtest/gtest.h>

using ktString::IString;
using namespace colorlibtest;

namespace {

// What the controller did to the rest of the program.
struct Seen {
    std::vector<ktColor> colours;
    std::vector<int32_t> tools;
    bool floodFill = false;
    bool fillAll = false;
};
// Global because the hooks are lambdas without captures and have no other way to reach it.
Seen seen;

class CountingController : public TpNuvexLibraryController {
public:
    using TpNuvexLibraryController::TpNuvexLibraryController;
    // The conditional yields the counter itself, not a copy, so the increment lands on the one
    // chosen.
    void refresh(bool rebuild) override { (rebuild ? rebuilds : redraws)++; }
    int rebuilds = 0;
    int redraws = 0;
};

class TpNuvexLibraryControllerTest : public ColorLibraryTest {
protected:
    void SetUp() override {
        ColorLibraryTest::SetUp();
        seen = Seen();
        // Saved before the first hook is replaced, so that TearDown can put the program's own
        // hooks back for later tests.
        saved_ = actionHooks();
        actionHooks().setBrushColor = [](const ktColor& c) { seen.colours.push_back(c); };
        nuvexLibraryHooks().setCurrentTool = [](int32_t id) { seen.tools.push_back(id); };
        nuvexLibraryHooks().isFloodFillBrush = [] { return seen.floodFill; };
        nuvexLibraryHooks().isFloodFillAllBrush = [] { return seen.fillAll; };
        // The call returns a reference to the stored value, so this assignment clears a pick left
        // by an earlier test. It has to come before the controller is built, which would otherwise
        // select that colour again.
        userPreferenceInt(u"InitialNuvexID", -1) = -1;
        userPreferenceInt(u"InitialNuvexGroupID", -1) = -1;
        library_ = std::make_unique<NuvexColorLibrary>(kCatalogue, kGroups);
        controller_ = std::make_unique<CountingController>(*library_);
    }
    void TearDown() override {
        // The controller works on the library by reference, so it has to go first.
        controller_.reset();
        library_.reset();
        actionHooks() = saved_;
        ColorLibraryTest::TearDown();
    }
    // Usable only once a custom colour has been added, since the group is dereferenced without a
    // check.
    NuvexColorGroupNode& custom() { return *library_->findGroup(u"Custom"); }

    TpActionHooks saved_;
    std::unique_ptr<NuvexColorLibrary> library_;
    std::unique_ptr<CountingController> controller_;
};

} // namespace

TEST_F(TpNuvexLibraryControllerTest, APickChangesTheColourOnceAndPicksTheMatchingTool) {
    struct Case {
        const char* what;
        bool floodFill, fillAll;
        int32_t tool;
    } cases[] = {
        {"brush", false, false, 0}, {"flood fill", true, false, 6}, {"fill all", false, true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deselects, so that R1 counts as a new colour in every case. Without it the second and
        // third case would repeat the current colour and record no colour change.
        controller_->pickColor(-1, -1);
        seen = Seen();
        seen.floodFill = c.floodFill;
        seen.fillAll = c.fillAll;
        controller_->pickColor(20003, 1); // R1
        ASSERT_EQ(seen.colours.size(), 1u);
        EXPECT_EQ(seen.colours[0], ktColor(200.0f / 255.0f, 0, 0, 1));
        EXPECT_EQ(seen.tools, std::vector<int32_t>{c.tool});
        EXPECT_EQ(library_->currentEntry()->presetName(), IString(u"R1"));
        // The same colour again: no second colour change, but the item and
        // view are recorded.
        controller_->pickColor(20003, 2);
        EXPECT_EQ(seen.colours.size(), 1u);
        EXPECT_EQ(controller_->currentTablet(), 2);
    }
    // The repeated pick in view 2 has not altered the remembered pair: the group value is still 1.
    EXPECT_EQ(userPreferenceInt(u"InitialNuvexID", -1), 20003);
    EXPECT_EQ(userPreferenceInt(u"InitialNuvexGroupID", -1), 1);

    // A non-colour item is recorded and changes nothing.
    seen = Seen();
    controller_->pickColor(3, 0);
    EXPECT_TRUE(seen.colours.empty());
    EXPECT_EQ(controller_->currentItem(), 3);
}

TEST_F(TpNuvexLibraryControllerTest, ItsOwnColourChangeIsNoEchoButAnotherOneDeselects) {
    controller_->onColorChangedBy(nullptr); // nothing selected: nothing to do
    EXPECT_EQ(controller_->rebuilds, 0);
    controller_->pickColor(20001, 1);
    // Passing the controller itself marks the change as its own, so the selection stays. A change
    // with any other source means that the brush no longer shows the picked colour, so the
    // selection is dropped.
    controller_->onColorChangedBy(controller_.get());
    EXPECT_NE(library_->currentEntry(), nullptr);
    controller_->onColorChangedBy(nullptr);
    EXPECT_EQ(library_->currentEntry(), nullptr);
    EXPECT_EQ(controller_->currentItem(), -1);
    EXPECT_EQ(controller_->rebuilds, 1);
}

TEST_F(TpNuvexLibraryControllerTest, DropsCopyReorderAndDeleteCustomColours) {
    // Catalogue colour on empty space of the custom view: appended copy.
    controller_->pickColor(20003, 1);
    controller_->dropColor(-1, 3);
    ASSERT_EQ(custom().entryCount(), 1);
    EXPECT_EQ(controller_->currentItem(), custom().entryAt(0)->index());
    EXPECT_EQ(controller_->currentTablet(), 3);
    EXPECT_EQ(controller_->rebuilds, 1);

    // Catalogue colour onto a custom swatch: inserted before it.
    controller_->pickColor(20005, 1);
    controller_->dropColor(custom().entryAt(0)->index(), 3);
    EXPECT_EQ(customNames(*library_), (std::vector<std::string>{"Custom_001=Y9", "Custom_002=R1"}));
    EXPECT_EQ(library_->currentEntry(), custom().entryAt(0));

    // Custom colour onto another custom swatch: the two exchange places, and
    // the colour stays the picked one without a second colour change.
    const size_t colours = seen.colours.size();
    // The index is kept because it travels with the colour: after the exchange Y9 is called
    // Custom_002 but still answers to this index, while the names stay with their positions.
    const int32_t y9 = custom().entryAt(0)->index();
    controller_->dropColor(custom().entryAt(1)->index(), 3);
    EXPECT_EQ(customNames(*library_), (std::vector<std::string>{"Custom_001=R1", "Custom_002=Y9"}));
    EXPECT_EQ(controller_->currentItem(), y9);
    EXPECT_EQ(library_->currentEntry()->index(), y9);
    EXPECT_EQ(seen.colours.size(), colours);

    // Catalogue colour dropped outside the panel: nothing.
    controller_->pickColor(20001, 1);
    const int rebuilds = controller_->rebuilds;
    controller_->dropColor(-1, -1);
    EXPECT_EQ(custom().entryCount(), 2);
    EXPECT_EQ(controller_->rebuilds, rebuilds);
    // ... nor onto a catalogue swatch of another view.
    controller_->dropColor(20002, 2);
    EXPECT_EQ(custom().entryCount(), 2);

    // Custom colour dropped outside: removed, nothing current.
    controller_->pickColor(y9, 3);
    // Item -1 and view -1 stand for a drop outside the panel. That removes a custom colour but, as
    // checked above, leaves a catalogue colour alone.
    controller_->dropColor(-1, -1);
    EXPECT_EQ(customNames(*library_), (std::vector<std::string>{"Custom_001=R1"}));
    EXPECT_EQ(library_->currentEntry(), nullptr);
    // ... but not when it was dragged from the current-colour view.
    controller_->pickColor(custom().entryAt(0)->index(), 2);
    controller_->dropColor(-1, -1);
    EXPECT_EQ(custom().entryCount(), 1);
}

TEST_F(TpNuvexLibraryControllerTest, AResetOfCustomColoursForgetsACustomSelectionOnly) {
    // A reference to the live preference, so the checks below see what the reset does to it
    // without asking again.
    bool& standard = userPreferenceBool(u"NuvexStandardGroupCollapsed", false);
    standard = true;
    controller_->pickColor(20003, 1);
    controller_->dropColor(-1, 3); // a custom copy, now current
    notifyPreferenceReset(16);     // another kind: nothing
    EXPECT_EQ(custom().entryCount(), 1);
    EXPECT_TRUE(standard);
    notifyPreferenceReset(2);
    EXPECT_EQ(custom().entryCount(), 0);
    EXPECT_EQ(controller_->currentItem(), -1);
    EXPECT_EQ(controller_->currentTablet(), -1);
    EXPECT_FALSE(standard);

    // Second half: the current colour is a catalogue one, so the reset may empty the Custom group
    // but must leave the selection as it is.
    controller_->pickColor(20001, 1);
    library_->addCustomColor(20001);
    notifyPreferenceReset(2);
    EXPECT_EQ(controller_->currentItem(), 20001);
    EXPECT_EQ(library_->currentEntry()->index(), 20001);
}

TEST_F(TpNuvexLibraryControllerTest, TheRememberedPickComesBackWithANewController) {
    controller_->pickColor(20004, 1);
    // The first controller goes before the second is built, so item and view can come back only
    // through the preferences.
    controller_.reset();
    CountingController again(*library_);
    EXPECT_EQ(again.currentItem(), 20004);
    EXPECT_EQ(again.currentTablet(), 1);
    EXPECT_EQ(library_->currentEntry()->presetName(), IString(u"G5"));
    // Restoring the colour also opens its group: G5 is in the second Illustration group.
    EXPECT_EQ(library_->findGroup(u"Illustration")->selectedChildIndex(), 1);
}
