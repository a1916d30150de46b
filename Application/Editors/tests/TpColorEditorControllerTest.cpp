#include "Application/Editors/TpColorEditorController.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Editors/TpColorEditorHooks.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What reached the brush, the colour views and the tool switch.
struct Seen {
    std::vector<ktColor> brushColors;
    std::vector<const void*> sources;
    int toolSwitches = 0;
};
Seen* gSeen = nullptr;

// A controller with a stand-in dialog that records what it showed, and may
// answer a shown colour with a pick of its own (as a view echoing the
// change would).
class EchoingEditor : public TpColorEditorController {
public:
    bool dialog = true;
    bool echo = false;
    std::vector<ktColor> shown;

protected:
    bool hasDialog() const override { return dialog; }
    void displayColor(const ktColor& color) override {
        shown.push_back(color);
        if (echo)
            setColor(ktColor(0.0f, 1.0f, 0.0f, 1.0f));
    }
};

class ColorEditorControllerTest : public testing::Test {
protected:
    void SetUp() override {
        gSeen = &seen;
        saved = actionHooks();
        savedEditor = colorEditorHooks();
        actionHooks().setBrushColor = [](const ktColor& c) { gSeen->brushColors.push_back(c); };
        // Performing the change tells the editor, as the program wires it.
        actionHooks().setViewColor = [](TpColorView view, const ktColor& c, const void* source) {
            if (view != TpColorView::ColorPad)
                return;
            gSeen->sources.push_back(source);
            if (gEditor)
                gEditor->onColorChanged(c, source);
        };
        colorEditorHooks().selectPaintingTool = [] { ++gSeen->toolSwitches; };
    }
    void TearDown() override {
        actionHooks() = saved;
        colorEditorHooks() = savedEditor;
        gEditor = nullptr;
        gSeen = nullptr;
    }

    static inline TpColorEditorController* gEditor = nullptr;
    Seen seen;
    TpActionHooks saved;
    TpColorEditorHooks savedEditor;
};

} // namespace

// A pick becomes "ChangeColor" with the editor as its source, comes back
// to the editor's window, and then the painting tool is made current.
TEST_F(ColorEditorControllerTest, PickPerformsTheChangeThenSwitchesTheTool) {
    EchoingEditor editor;
    gEditor = &editor;
    ktActionManager::instance().startRecording();
    editor.setColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
    ktActionManager::instance().stopRecording();
    ASSERT_EQ(seen.brushColors.size(), 1u);
    EXPECT_EQ(seen.brushColors[0].red, 1.0f);
    ASSERT_EQ(seen.sources.size(), 1u);
    EXPECT_EQ(seen.sources[0], &editor);
    ASSERT_EQ(editor.shown.size(), 1u) << "the window shows the change";
    EXPECT_EQ(seen.toolSwitches, 1);
    const auto& recorded = ktActionManager::instance().recordedActions();
    ASSERT_FALSE(recorded.empty());
    EXPECT_STREQ(recorded[recorded.size() - 1]->getName(), "ChangeColor");
    ktActionManager::instance().clearRecording();
}

// While an outside colour is being shown, a pick that the window makes in
// answer is ignored: no second change, no tool switch.
TEST_F(ColorEditorControllerTest, PickWhileShowingAnOutsideColourIsIgnored) {
    EchoingEditor editor;
    editor.echo = true;
    editor.onColorChanged(ktColor(0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    EXPECT_TRUE(seen.brushColors.empty());
    EXPECT_EQ(seen.toolSwitches, 0);
    ASSERT_EQ(editor.shown.size(), 1u);
    EXPECT_EQ(editor.shown[0].blue, 1.0f);
    EXPECT_FALSE(editor.isUpdating());
    // Outside that, the same pick goes through.
    editor.setColor(ktColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(seen.brushColors.size(), 1u);
    EXPECT_EQ(seen.toolSwitches, 1);
}

TEST_F(ColorEditorControllerTest, WithoutAWindowColoursAreNotShown) {
    EchoingEditor editor;
    editor.dialog = false;
    editor.onColorChanged(ktColor(0.0f, 0.0f, 1.0f, 1.0f), &editor);
    editor.previewColor(ktColor(1.0f, 1.0f, 1.0f, 1.0f));
    editor.eyeDropperOn();
    editor.eyeDropperOff();
    EXPECT_TRUE(editor.shown.empty());
}

// Without a main window the editor gets no window: it is not retried, the
// editor reports itself hidden, and show and hide still keep "Color Editor
// Visible".
TEST_F(ColorEditorControllerTest, ShowWithoutAMainWindowMakesNoWindow) {
    TpModelessDialogManager& prefs = TpModelessDialogManager::instance();
    prefs.setColorEditorVisible(false);
    ASSERT_EQ(existingColorEditorController(), nullptr);
    TpColorEditorController::show(nullptr);
    TpColorEditorController* controller = existingColorEditorController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(getColorEditorController(), controller) << "one controller per process";
    EXPECT_FALSE(controller->isShown());
    EXPECT_TRUE(prefs.isColorEditorVisible());
    TpColorEditorController::hide();
    EXPECT_FALSE(prefs.isColorEditorVisible());
    TpColorEditorController::show(nullptr);
    EXPECT_FALSE(controller->isShown());
    // A reset with the colour flag has no window to lay out.
    notifyPreferenceReset(2);
    TpColorEditorController::close();
    EXPECT_EQ(existingColorEditorController(), nullptr);
}
