/*
 * Checks a single brush slot and the look that draws it. A record gives the slot its id, label and
 * four state image names; the look reads an icon when a state is first drawn, and refilling the
 * slot drops what was read. The slot reaches the rest of the program through process-wide places:
 * the icon manager, the hook table and the installed preset source. Each test that needs one of
 * these sets it up before use, and it is taken away again so that the next test starts without it.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushItemImageRep.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/tests/BrushLibraryTestSupport.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMessage.h"
#include "Components/UI/ktUIMouseEvent.h"

#include <gtest/gtest.h>

using namespace BrushLibTest;
using ktString::IString;

namespace {

// For tests that don't look at the slot's name: the owner and index given here affect nothing else
// they check.
kt::RefPtr<TpBrushLayoutItem> itemFrom(const TpBrushItemInfo& info) {
    return kt::RefPtr<TpBrushLayoutItem>(TpBrushLayoutItem::fromInfo("Owner", 0, info));
}

/// The picture the look shows in the state, as the drawing code reads it.
ktUI::Image* drawnIn(TpBrushItemImageRep* rep, int state) {
    // The state is set first because currentImage answers for the current state and reads the icon
    // at that moment if it isn't held yet. The result can be the picture of a state drawn earlier,
    // when the new state has no name of its own.
    rep->setState(state);
    return rep->currentImage();
}

/// Counts the label changes an item announces.
class LabelWatcher : public ktUI::Entity {
public:
    // Connected by member pointer through connectMessages. An item may announce other kinds of
    // message, so the kind is checked before counting.
    void onMessage(ktUI::Message& message) {
        if (message.kind() == ktUI::MessageKind::Label)
            ++labels;
    }
    int labels = 0;
};

/// A preset library that names every id "Preset <id>" (ids below 0 have no
/// name) and has nothing else.
class NamedPresets : public TpBrushPresetSource {
public:
    bool hasPreset(int32_t id) const override { return id >= 0; }
    TpBrushParameters getParameters(int32_t) const override { return TpBrushParameters(); }
    TpBrushParameters getDefaultParameters(int32_t) const override { return TpBrushParameters(); }
    // The name starts empty and is filled for ids from 0 up, so -1, the id of an empty slot,
    // yields an empty label instead of "Preset -1".
    ktString::IString displayName(int32_t id) const override {
        ktString::IString name;
        if (id >= 0)
            (void)name.format("Preset %d", int(id));
        return name;
    }
    void iconNames(int32_t, ktString::IString&, ktString::IString&,
                   ktString::IString&) const override {}
    int32_t groupCount() const override { return 0; }
    ktString::IString groupName(int32_t) const override { return {}; }
    int32_t presetCount(int32_t) const override { return 0; }
    int32_t cmdIdAt(int32_t, int32_t) const override { return 0; }
    int32_t groupIndexOf(int32_t) const override { return -1; }
    int32_t quickGroupCount() const override { return 0; }
    int32_t quickGroupAt(int32_t) const override { return 0; }
    bool isFloodFill(int32_t) const override { return false; }
    bool isFloodFillAll(int32_t) const override { return false; }
    void setTextureName(int32_t, const ktString::IString&) override {}
};

} // namespace

// The slot's name is the owner, a dot and the index. The index goes into the name alone: index 17
// takes record 17 % 3 = 2, whose id is 10042, and the slot must report that id.
TEST(TpBrushLayoutItem, MadeFromARecord) {
    const TpBrushItemInfoList records = makeBrushRecords(3, 10040);
    struct Case {
        const char* owner;
        int index;
        const char* name;
    } cases[] = {{"BrushPane.Palette.BrushLine1", 0, "BrushPane.Palette.BrushLine1.0"},
                 {"BrushSubGroup.2", 17, "BrushSubGroup.2.17"},
                 {"X", 2, "X.2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TpBrushItemInfo& info = records[c.index % 3];
        kt::RefPtr<TpBrushLayoutItem> item(TpBrushLayoutItem::fromInfo(c.owner, c.index, info));
        EXPECT_STREQ(item->name().asChar(), c.name);
        EXPECT_EQ(item->presetId(), info.presetId);
        EXPECT_EQ(utf8(item->label()), utf8(info.label));
        int w = 0, h = 0;
        // The size of 40 by 40 equals the step between slots and between rows in a group, so slots
        // meet without gaps.
        ASSERT_TRUE(item->getSize(w, h));
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 40);
        ASSERT_NE(item->imageRep(), nullptr);
        EXPECT_STREQ(item->imageRep()->name().asChar(), "BrushRep");
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(utf8(item->imageRep()->stateImageName(s)), utf8(info.imageNames[s]));
    }
}

// A picture that was read is kept, so drawing the normal state twice costs one read, whereas a
// failed read isn't remembered and two draws ask twice. A state without a name reads nothing and
// leaves the last picture showing: over after normal still shows the normal icon, over on its own
// shows none.
TEST(TpBrushItemImageRep, ReadsOnlyTheIconsOfTheStatesDrawn) {
    struct Case {
        const char* what;
        const char16_t* names[4];
        std::vector<int> statesDrawn;
        // Expected after the last draw: reads of the three state files,
        // whether a picture shows.
        int normalReads, overReads, pressReads;
        bool shows;
    } cases[] = {
        {"normal only",
         {u"Felt_Pen.png", u"Felt_Pen_over.png", u"Felt_Pen_press.png", u""},
         {0, 0},
         1,
         0,
         0,
         true},
        {"over, then normal",
         {u"Felt_Pen.png", u"Felt_Pen_over.png", u"Felt_Pen_press.png", u""},
         {1, 0},
         1,
         1,
         0,
         true},
        {"over without a name before normal",
         {u"Felt_Pen.png", u"", u"", u""},
         {1},
         0,
         0,
         0,
         false},
        {"over without a name after normal",
         {u"Felt_Pen.png", u"", u"", u""},
         {0, 1},
         1,
         0,
         0,
         true},
        {"no names at all", {u"", u"", u"", u""}, {0, 1, 2, 3}, 0, 0, 0, false},
        {"a missing icon is asked for again",
         {u"NoSuchIcon.png", u"", u"", u""},
         {0, 0},
         2,
         0,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case so that the counts start at zero, and before the look, whose
        // reads go through the published icon manager.
        CountingIcons counting;
        kt::RefPtr<TpBrushItemImageRep> rep(new TpBrushItemImageRep("BrushRep"));
        rep->setStateImageNames(c.names[0], c.names[1], c.names[2], c.names[3]);
        // Overwritten by each draw, so the checks below judge the picture left after the last
        // state in the list.
        ktUI::Image* shown = nullptr;
        for (int state : c.statesDrawn)
            shown = drawnIn(rep.get(), state);
        const std::string normal = utf8(IString(c.names[0]));
        EXPECT_EQ(counting.loadsOf(normal.c_str()), c.normalReads);
        EXPECT_EQ(counting.loadsOf("Felt_Pen_over.png"), c.overReads);
        EXPECT_EQ(counting.loadsOf("Felt_Pen_press.png"), c.pressReads);
        EXPECT_EQ(shown != nullptr, c.shows);
        if (shown) {
            ASSERT_NE(shown->ilImage(), nullptr);
            // The generated icons are 40 x 40 at the ordinary scale.
            EXPECT_EQ(shown->ilImage()->getWidth(), 40);
            EXPECT_EQ(shown->ilImage()->getHeight(), 40);
        }
    }
}

// A slot is reused for another brush without replacing its look, so the look must forget the old
// picture along with the old names. Otherwise the slot would go on drawing the previous brush
// under the new id.
TEST(TpBrushLayoutItem, AssignRefillsTheSlotAndItsIcons) {
    CountingIcons icons;
    const TpBrushItemInfoList records = makeBrushRecords(2, 10100);
    kt::RefPtr<TpBrushLayoutItem> item = itemFrom(records[0]);
    TpBrushItemImageRep* rep = item->imageRep();
    ktUI::Image* first = drawnIn(rep, 0);
    ASSERT_NE(first, nullptr);
    const ktString::IString firstName = records[0].imageNames[0];
    item->assign(records[1]);
    EXPECT_EQ(item->presetId(), records[1].presetId);
    EXPECT_EQ(utf8(item->label()), utf8(records[1].label));
    EXPECT_EQ(item->imageRep(), rep) << "the slot keeps its look";
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(utf8(rep->stateImageName(s)), utf8(records[1].imageNames[s]));
    // The old picture is dropped: the next draw reads the new icon.
    EXPECT_EQ(rep->stateImage(0), nullptr);
    // stateImage reports what is held without reading, so the count taken here is still the one
    // before the draw. The comparison is with that count, not with a fixed number, and exactly one
    // more read is expected.
    const int before = icons.loadsOf(utf8(records[1].imageNames[0]).c_str());
    ASSERT_NE(drawnIn(rep, 0), nullptr);
    EXPECT_EQ(icons.loadsOf(utf8(records[1].imageNames[0]).c_str()), before + 1);
    // Guards the test itself: if both records had the same icon, the check of the new names
    // couldn't show a change.
    EXPECT_NE(utf8(firstName), utf8(records[1].imageNames[0]));

    // Refilling with the same label announces nothing; a new one does.
    kt::RefPtr<LabelWatcher> watcher(new LabelWatcher);
    // Connected after the slot took the second record, so that change isn't counted. Assigning the
    // same record again must give 0, and going back to the first must give 1.
    item->connectMessages(watcher.get(), &LabelWatcher::onMessage);
    item->assign(records[1]);
    EXPECT_EQ(watcher->labels, 0);
    item->assign(records[0]);
    EXPECT_EQ(watcher->labels, 1);
}

// The two numbers are the button that changed and the buttons still held. A release is a changed
// button that is no longer held: 1 with 0 held selects, 1 with 1 held is a press, and 2 with 1
// held selects although another button is down. With 0 as the changed button it is plain motion or
// a drag.
TEST(TpBrushLayoutItem, OnlyAReleaseSelectsThePreset) {
    const ktLinear::Point2d at{5.0, 5.0};
    struct Case {
        const char* what;
        int button, buttons;
        bool selects;
    } cases[] = {
        {"press", 1, 1, false},
        {"release", 1, 0, true},
        {"motion", 0, 0, false},
        {"drag", 0, 1, false},
        {"second button released while the first is held", 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recorder for each case gives an empty log, so a selection in one case can't satisfy
        // the next.
        HookRecorder hooks;
        kt::RefPtr<TpBrushLayoutItem> item(new TpBrushLayoutItem("Slot", 10007));
        ktUI::MouseEvent event(at, at, at, c.button, c.buttons, 1, 0);
        EXPECT_TRUE(item->onMouse(event)) << "every event the pane hands on is the item's";
        EXPECT_EQ(hooks.log().selected,
                  c.selects ? std::vector<int32_t>{10007} : std::vector<int32_t>{});
        EXPECT_FALSE(item->onLeave());
    }
    // Without a pane to ask, a release selects nothing and does no harm.
    kt::RefPtr<TpBrushLayoutItem> lone(new TpBrushLayoutItem("Slot", 10007));
    ktUI::MouseEvent release(at, at, at, 1, 0, 1, 0);
    EXPECT_TRUE(lone->onMouse(release));
}

TEST(TpBrushLayoutItem, RefreshLabelReadsTheLibraryName) {
    NamedPresets presets;
    // The source is installed by address and lives on this test's stack, so it has to be
    // uninstalled before the function ends.
    installBrushPresetSource(&presets);
    struct Case {
        int32_t id;
        const char* label;
    } cases[] = {{10003, "Preset 10003"}, {-1, ""}, {42, "Preset 42"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        kt::RefPtr<TpBrushLayoutItem> item(new TpBrushLayoutItem("Slot", c.id));
        // A label to be overwritten: without it, the case with id -1 would pass even if
        // refreshLabel did nothing, since its expected label is empty.
        item->setLabel(u"Old");
        item->refreshLabel();
        EXPECT_EQ(utf8(item->label()), c.label);
    }
    installBrushPresetSource(nullptr);
    // Without a library to ask, the label stays.
    kt::RefPtr<TpBrushLayoutItem> item(new TpBrushLayoutItem("Slot", 10003));
    // With no source installed refreshLabel must leave the text alone. That differs from a source
    // that answers with an empty name, which does clear the label, as the -1 case shows.
    item->setLabel(u"Kept");
    item->refreshLabel();
    EXPECT_EQ(utf8(item->label()), "Kept");
}
