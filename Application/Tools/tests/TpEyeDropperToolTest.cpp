/*
 * Runs the real eyedropper tool inside a test manager whose other tools are logging ones, with a
 * scripted picker in place of one that reads the canvas. A test fills in the script, makes the
 * tool current or lends it through the held key, and emits a pen down. The picker, the cursor, the
 * preview and the colour hook all append to one list, so both the calls and their order can be
 * compared. Which tool is effective afterwards is asked of the manager.
 */
#include "Application/Tools/TpEyeDropperTool.h"

#include "ToolTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpEyeDropper.h"
#include "Application/Tools/TpHotkeyHandler.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/Utility/ktString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ToolTestSupport;

namespace {

// What the next pick does: its answer, the colour, whether Alt came up
// meanwhile, and whether another pen down arrives while it runs.
struct PickScript {
    bool picks = true;
    ktColor color{1.0f, 0.0f, 0.0f, 1.0f};
    bool altReleased = false;
    bool secondPenDown = false;
};
PickScript gScript;
int gPicks = 0;
std::vector<std::string> gSeen;
// The picker is created by a service that is handed no manager, so it finds the one under test
// here.
TpSketchToolManager* gPickManager = nullptr;

class ScriptedPicker : public TpEyeDropper {
public:
    // The steps follow the order of a real interaction: a possible second pen down, the preview,
    // the release of the key, then the answer. The output colour is left untouched when nothing is
    // picked.
    bool pick(ktColor& out, float x, float y) override {
        ++gPicks;
        gSeen.push_back("pick at " + std::to_string(int(x)) + "," + std::to_string(int(y)) +
                        (temporary ? " lent" : ""));
        // The script stays set while this runs, so a tool that accepted the nested pen down would
        // pick again and again without end.
        if (gScript.secondPenDown)
            gPickManager->penDown.emit(TpPenEvent(1.0f, 1.0f, 1.0f, 0u, TpPenEvent::Pen));
        previewColor(gScript.color);
        if (gScript.altReleased)
            holdKeyReleased = true;
        if (gScript.picks)
            out = gScript.color;
        return gScript.picks;
    }
};

TpTool* makeRealEyeDropper(TpSketchToolManager* manager) {
    return new TpEyeDropperTool(manager);
}

// Cuts each channel down to a whole number; the colours used here have only channels of 0 and 1,
// which give exactly 0 and 255.
std::string colorText(const ktColor& c) {
    return std::to_string(int(c.red * 255)) + "," + std::to_string(int(c.green * 255)) + "," +
           std::to_string(int(c.blue * 255)) + "," + std::to_string(int(c.alpha * 255));
}

bool gFillPreset = false;

class EyeDropperTool : public ToolManagerFixture {
protected:
    void SetUp() override {
        ToolManagerFixture::SetUp();
        // Has to follow the base setup, which registers a logging tool under every id, this one
        // included.
        TpSketchToolManager::setToolFactory(TpEyeDropperTool::kId, &makeRealEyeDropper);
        gScript = PickScript();
        gPicks = 0;
        gSeen.clear();
        gFillPreset = false;
        TpToolServices& s = toolServices();
        s.createPicker = []() -> TpEyeDropper* { return new ScriptedPicker; };
        s.setViewCursor = [](int32_t kind) { gSeen.push_back("cursor " + std::to_string(kind)); };
        s.showLagoonModeImage = [](const ktString::IString& name) {
            const std::u16string text(name.asWChar());
            gSeen.push_back("mode " + std::string(text.begin(), text.end()));
        };
        s.previewPickedColor = [](const ktColor& c, const void*) {
            gSeen.push_back("preview " + colorText(c));
        };
        s.isCurrentPresetPseudoBrush = [](const char* name) {
            return gFillPreset && std::string(name) == "floodFill";
        };
        actionHooks().setBrushColor = [](const ktColor& c) {
            gSeen.push_back("colour " + colorText(c));
        };
        // Made only once the factory and the services are in place, so that it gets the real
        // eyedropper.
        tools = std::make_unique<TestToolManager>();
        gPickManager = tools.get();
        TpHotkeyHandler::setToolManager(tools.get());
        TpHotkeyHandler::setInstance(&hotkeys);
    }
    // Takes things down in reverse: the handler lets go of the manager before the manager is
    // deleted, and the factories and services go last.
    void TearDown() override {
        TpHotkeyHandler::setInstance(nullptr);
        TpHotkeyHandler::setToolManager(nullptr);
        tools.reset();
        gPickManager = nullptr;
        ToolManagerFixture::TearDown();
    }
    void penDownAt(float x, float y) {
        tools->penDown.emit(TpPenEvent(x, y, 1.0f, 0u, TpPenEvent::Pen));
    }
    // The answer is -1 when no tool is current.
    int currentId() const { return tools->currentTool() ? tools->currentTool()->id() : -1; }

    std::unique_ptr<TestToolManager> tools;
    TpHotkeyHandler hotkeys;
};

} // namespace

TEST_F(EyeDropperTool, ActivationShowsItsCursorAndModeImage) {
    tools->setCurrentTool(TpEyeDropperTool::kId);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"cursor 11", "mode modeIndicator_eyeDropper.png"}));
    auto* tool = dynamic_cast<TpEyeDropperTool*>(tools->findTool(TpEyeDropperTool::kId));
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isPicking());
    EXPECT_EQ(tool->temporaryKey(), 1);
    tools->setCurrentTool(0);
    EXPECT_FALSE(tool->isPicking());
}

// Key 1 is the eyedropper's temporary key, so holding it lends the tool. A finished pick sets the
// colour but does not end the loan; only the key coming up does, and tool 0 is current then.
TEST_F(EyeDropperTool, AnAltLentPickMakesTheColourCurrentAndTheBrushAfterAltUp) {
    hotkeys.holdBegin(1);
    ASSERT_TRUE(tools->isTemporaryTool(TpEyeDropperTool::kId));
    gSeen.clear();
    penDownAt(30.0f, 40.0f);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"pick at 30,40 lent", "preview 255,0,0,255",
                                               "colour 255,0,0,255"}));
    EXPECT_TRUE(tools->isTemporaryTool(TpEyeDropperTool::kId)) << "Alt is still down";
    hotkeys.holdEnd(1);
    EXPECT_EQ(tools->temporaryTool(), nullptr);
    EXPECT_EQ(currentId(), 0);
    EXPECT_FALSE(hotkeys.isHolding());
}

// No key up reaches the handler here: the picker reports the release, and the tool itself has to
// end the hold. With the fill preset on, tool 6 follows instead of tool 0.
TEST_F(EyeDropperTool, AltReleasedDuringThePickAppliesTheColourAndEndsTheHold) {
    gFillPreset = true;
    gScript.color = ktColor(0.0f, 1.0f, 0.0f, 1.0f);
    gScript.altReleased = true;
    hotkeys.holdBegin(1);
    gSeen.clear();
    penDownAt(5.0f, 6.0f);
    EXPECT_EQ(gSeen.back(), "colour 0,255,0,255");
    EXPECT_FALSE(hotkeys.isHolding());
    EXPECT_EQ(tools->temporaryTool(), nullptr);
    EXPECT_EQ(currentId(), 6) << "back to the fill of the current preset";
}

TEST_F(EyeDropperTool, MadeCurrentItReturnsToTheBrushOrToThePreviousToolWithoutAPick) {
    struct Case {
        bool picks, fillPreset;
        int after;
    };
    // A successful pick goes to tool 0, or to 6 with the fill preset, and not back to 17. Only a
    // pick without a result returns to 17, the tool used before.
    const Case cases[] = {{true, false, 0}, {true, true, 6}, {false, false, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.picks) + " " + std::to_string(c.fillPreset));
        tools->setCurrentTool(17);
        tools->setCurrentTool(TpEyeDropperTool::kId);
        gScript.picks = c.picks;
        gFillPreset = c.fillPreset;
        gSeen.clear();
        penDownAt(8.0f, 9.0f);
        EXPECT_EQ(currentId(), c.after);
        // The colour has to be the last entry: the tools switched to afterwards write to a
        // different log.
        const bool coloured = !gSeen.empty() && gSeen.back().rfind("colour", 0) == 0;
        EXPECT_EQ(coloured, c.picks);
    }
}

TEST_F(EyeDropperTool, APenDownDuringAPickIsIgnored) {
    tools->setCurrentTool(TpEyeDropperTool::kId);
    gScript.secondPenDown = true;
    penDownAt(1.0f, 2.0f);
    EXPECT_EQ(gPicks, 1);
    EXPECT_EQ(currentId(), 0);
}

TEST_F(EyeDropperTool, WithoutAPickerNothingHappens) {
    toolServices().createPicker = nullptr;
    tools->setCurrentTool(TpEyeDropperTool::kId);
    penDownAt(1.0f, 2.0f);
    // No pick took place, so there is no switch back either, and the eyedropper stays current.
    EXPECT_EQ(currentId(), TpEyeDropperTool::kId);
}
