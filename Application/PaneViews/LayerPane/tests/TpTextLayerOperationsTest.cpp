// Text layers made and edited through the layer commands: the text dialog
// driven headless, the recorded command, and the replayed rich text.
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/Actions/TpEditTextLayerAction.h"
#include "Application/Dialogs/TpRtfConverter.h"
#include "Application/Dialogs/Win32/TpWinEditTextLayerDialog.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"

#include <functional>
#include <string>

using layerpanetest::LayerPaneTest;

namespace {

// The layer calls take this as their stack argument; currentText and inkedPixels pass the same
// constant as a layer position, so the separate name tells the two uses apart.
constexpr int32_t kTextStack = PaintManager::kCurrent;

class TpTextLayerOperationsTest : public LayerPaneTest {
protected:
    // Fills the hooks that turn text objects into rich text and back and put them on a layer. None
    // of the lambdas captures the fixture, so a hook never points at a test object that has gone.
    void SetUp() override {
        LayerPaneTest::SetUp();
        TpActionHooks& hooks = actionHooks();
        hooks.textObjectToRtf = [](LayerTextObj* text, ktString::IString& out) {
            out = getRtfConverter()->rtfFromTextObject(text);
            return true;
        };
        // Empty rich text yields a null text object without the converter being asked.
        hooks.textObjectFromRtf = [](const ktString::IString& rtf) -> LayerTextObj* {
            return rtf.isEmpty() ? nullptr : getRtfConverter()->textObjectFromRtf(rtf);
        };
        // This hook and the two after it pass the same -2, so the text is set, placed and
        // rasterized on one and the same layer.
        hooks.setCurrentTextObject = [](LayerTextObj* text) {
            thePaintManager().setLayerTextObj(text, -2);
        };
        hooks.placeCurrentTextLayer = [] { placeTextLayer(-2); };
        hooks.rasterizeCurrentTextLayer = [] { rasterizeTextLayer(-2); };
    }
    void TearDown() override {
        // The tests leave their idle hook installed, and one of those hooks captures a local
        // counter by reference. Clearing it keeps a later dialog from running a lambda whose local
        // no longer exists.
        platSetDialogIdleHook(nullptr);
        LayerPaneTest::TearDown();
    }

    // The text dialog types the text (replacing what it shows) and ends
    // with the button.
    void answerTextDialog(const std::u16string& text, int button) {
        // Text and button are captured by value because the hook runs only when a dialog is up,
        // after this helper has returned and a temporary string passed to it is gone. Call it
        // before the operation that opens the dialog.
        platSetDialogIdleHook([text, button](HWND dialog, uint32_t id) {
            EXPECT_EQ(id, 2509u);
            HWND edit = GetDlgItem(dialog, TpWinEditTextLayerDialog::kText);
            // Selects the whole content, so the first typed character replaces it and the rest are
            // appended. An empty text types nothing and leaves what the dialog shows.
            SendMessageW(edit, EM_SETSEL, 0, -1);
            for (char16_t c : text)
                SendMessageW(edit, WM_CHAR, c, 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        });
    }
    // Goes from position to layer handle to flags. The tests look at bit 0x4, which they expect on
    // a text layer.
    uint32_t flagsOf(int32_t position) {
        return paint().getLayerFlags(paint().getLayerHandle(position, kTextStack), kTextStack);
    }
    // Joins the text of the runs in order. A layer without a text object gives an empty string,
    // and a run without text adds nothing.
    std::string currentText() {
        LayerTextObj* text = paint().getLayerTextObj(PaintManager::kCurrent);
        std::string all;
        for (int32_t i = 0; text && i < text->runCount; ++i)
            all += text->getText(i) ? text->getText(i) : "";
        return all;
    }
    // Opaque pixels of the current layer's image.
    int inkedPixels() {
        int32_t x0 = 0, y0 = 0;
        ilImage* image = paint().getLayerImageAndOffset(&x0, &y0, PaintManager::kCurrent);
        if (!image)
            return 0;
        // A pixel counts when its top byte is not zero, so 0x01000000 counts as much as
        // 0xFF000000, while 0x00FFFFFF does not. Faint edge pixels of the letters are therefore
        // included.
        int inked = 0;
        for (int y = 0; y < image->sizeY; ++y)
            for (int x = 0; x < image->sizeX; ++x)
                if (canvastest::pixelAt(image, x, y) >> 24)
                    ++inked;
        return inked;
    }
};

} // namespace

TEST_F(TpTextLayerOperationsTest, AddTextLayerRecordsItsRichTextAndCancelRecordsNothing) {
    showPane(1);
    // Recording starts before the cancelled dialog, so the count of 0 and the later count of 1
    // come from one recording and show that cancelling left nothing in it.
    ktActionManager::instance().startRecording();
    answerTextDialog(u"Hi", IDCANCEL);
    getLayerPaneController()->executeOperation(602);
    EXPECT_EQ(paint().getLayerCount(kTextStack), 1);
    EXPECT_EQ(ktActionManager::instance().recordedActions().size(), 0);

    answerTextDialog(u"Hi", IDOK);
    getLayerPaneController()->executeOperation(602);
    ASSERT_EQ(paint().getLayerCount(kTextStack), 2);
    // With two layers the new one is at index 2, which is why the checks below ask for the flags
    // of position 2.
    EXPECT_EQ(paint().getCurrentLayerIndex(kTextStack), 2);
    EXPECT_NE(flagsOf(2) & 0x4, 0u);
    EXPECT_EQ(currentText(), "Hi");
    // A low floor, not an exact count: it shows that the letters were drawn without depending on
    // how the font shapes them.
    EXPECT_GT(inkedPixels(), 50);
    const ktDynArrayOf<ktAction*>& recorded = ktActionManager::instance().recordedActions();
    ASSERT_EQ(recorded.size(), 1);
    auto* op = dynamic_cast<TpLayersEditorOperationAction*>(recorded[0]);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->operation, 602);
    // Only the word is searched for, since the rich text wraps it in markup that the test does not
    // fix.
    EXPECT_NE(std::string(op->textRtf.asUTF8()).find("Hi"), std::string::npos);
}

// The recorded command alone makes the same layer again; without rich
// text it makes none.
TEST_F(TpTextLayerOperationsTest, ReplayedCommandMakesTheTextLayerFromItsRichText) {
    showPane(1);
    EXPECT_FALSE(getLayerPaneController()->performOperation(602, -1, ""));
    EXPECT_EQ(paint().getLayerCount(kTextStack), 1);

    TextRunStyle style;
    style.size = 24;
    // The constructor takes pointers to writable characters, so the word is a local array and not
    // a string literal.
    char word[] = "Replay";
    char* texts[1] = {word};
    const float at[2] = {0, 0};
    ResourceRef<LayerTextObj> source(new LayerTextObj(texts, &style, 1, 1, 1, 0, at));
    const ktString::IString rtf = getRtfConverter()->rtfFromTextObject(source.get());
    // No dialog hook is set in this test, so the layer can get its text only from the rich text
    // given to the action.
    TpLayersEditorOperationAction action(602, -1, rtf);
    EXPECT_TRUE(action.perform());
    ASSERT_EQ(paint().getLayerCount(kTextStack), 2);
    EXPECT_NE(flagsOf(2) & 0x4, 0u);
    EXPECT_EQ(currentText(), "Replay");
    EXPECT_GT(inkedPixels(), 50);
    // The text sits in the middle of the canvas.
    LayerTextObj* placed = paint().getLayerTextObj(PaintManager::kCurrent);
    // The source text was made at 0, 0, so 32, 32 shows that the replay placed the text itself and
    // did not carry the source position over.
    EXPECT_EQ(placed->positionX, 32.0f);
    EXPECT_EQ(placed->positionY, 32.0f);
}

// Editing records the old and the new text in one step, which undo takes
// back; a layer that is no text layer opens nothing.
TEST_F(TpTextLayerOperationsTest, EditTextLayerRecordsTheChangeAndUndoRestoresTheText) {
    showPane(1);
    int opened = 0;
    // Counts the dialogs and cancels each one, so a dialog opened by mistake fails the check below
    // instead of waiting for an answer.
    platSetDialogIdleHook([&](HWND dialog, uint32_t) {
        ++opened;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    getLayerPaneController()->executeOperation(603);
    EXPECT_EQ(opened, 0);

    answerTextDialog(u"Before", IDOK);
    getLayerPaneController()->executeOperation(602);
    ASSERT_EQ(currentText(), "Before");
    // Starts after the layer has been added, so the one recorded action can only be the edit.
    ktActionManager::instance().startRecording();
    answerTextDialog(u"After", IDOK);
    getLayerPaneController()->executeOperation(603);
    EXPECT_EQ(currentText(), "After");
    const ktDynArrayOf<ktAction*>& recorded = ktActionManager::instance().recordedActions();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_STREQ(recorded[0]->getName(), "EditTextLayer");
    undo();
    EXPECT_EQ(currentText(), "Before");
    EXPECT_NE(flagsOf(2) & 0x4, 0u);
}

// A replayed command says whether it was done: not without a command,
// without its rich text, or with the pane interface off.
TEST_F(TpTextLayerOperationsTest, ReplayedCommandsReportWhatWasNotDone) {
    showPane(1);
    TpLayersEditorOperationAction noCommand;
    EXPECT_FALSE(noCommand.perform());
    TpLayersEditorOperationAction noText(602, -1, ktString::IString());
    EXPECT_FALSE(noText.perform());
    // The variable belongs to the whole process, so it is removed again right after the refused
    // command; otherwise the later perform and other tests would see it too.
    ASSERT_EQ(setenv("KLV_HIDE_PANE_UI", "1", 1), 0);
    TpLayersEditorOperationAction addLayer(590, -1, ktString::IString());
    EXPECT_FALSE(addLayer.perform());
    unsetenv("KLV_HIDE_PANE_UI");
    EXPECT_EQ(paint().getLayerCount(kTextStack), 1);
    // The very action that was refused now succeeds, so the refusal is decided on each perform and
    // leaves no mark on the action.
    EXPECT_TRUE(addLayer.perform());
    EXPECT_EQ(paint().getLayerCount(kTextStack), 2);
}

// An edited text keeps its block centred where the text sits, however
// much wider the new text draws.
TEST_F(TpTextLayerOperationsTest, EditedTextStaysCentredOnItsPosition) {
    showPane(1);
    answerTextDialog(u"Ab", IDOK);
    getLayerPaneController()->executeOperation(602);
    LayerTextObj* text = paint().getLayerTextObj(PaintManager::kCurrent);
    ASSERT_NE(text, nullptr);
    // The centre is copied before the edit, so the comparison at the end does not read the text
    // object through a pointer taken earlier.
    const float centreX = text->positionX, centreY = text->positionY;
    int32_t x = 0, y = 0, narrow = 0, h = 0;
    paint().getLayerBounds(&x, &y, &narrow, &h, false, 2, kTextStack, false);
    answerTextDialog(u"Ab and a good deal more", IDOK);
    getLayerPaneController()->executeOperation(603);
    int32_t wide = 0;
    paint().getLayerBounds(&x, &y, &wide, &h, false, 2, kTextStack, false);
    // Makes the centre check meaningful: had the left edge stayed put, a growth of more than 20
    // would move the centre by more than 10, far beyond the tolerance of 1.
    ASSERT_GT(wide, narrow + 20);
    // The bounds are whole numbers while the centre may fall on a half: x 10 with width 41 gives
    // 30.5. The tolerance absorbs that rounding.
    EXPECT_NEAR(float(x) + float(wide) / 2.0f, centreX, 1.0f);
    EXPECT_NEAR(float(y) + float(h) / 2.0f, centreY, 1.0f);
}
