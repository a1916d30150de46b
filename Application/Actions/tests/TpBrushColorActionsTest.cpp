/*
 * Checks the actions that set the brush colour, choose a brush, work with the clipboard and flood
 * fill. For all but the fills, an action is performed and the test reads what arrived through the
 * hooks: in variables at file level, or in the call log shared by the fake selection tools. The
 * hooks are lambdas without captures, which is why that state lives outside the fixture. Actions
 * are built directly or by name through the registry, which SetUp fills first. The fill tests read
 * pixels of a real canvas or the fields of the action made.
 */
#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/TpClearAction.h"
#include "Application/Actions/TpCopyAction.h"
#include "Application/Actions/TpCutAction.h"
#include "Application/Actions/TpFloodFillAction.h"
#include "Application/Actions/TpSelectionTool.h"
#include "Application/Actions/TpToolIds.h"
#include "Application/Actions/tests/CanvasTestSupport.h"
#include "Application/Actions/tests/FakeSelectionTool.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace actionstest;
using namespace canvastest;

namespace {

// The selectionTool hook reaches the clipboard test's two tools through these pointers. They point
// at locals of that test, so they are of use only while it runs.
FakeSelectionTool* rectangleFake = nullptr;
FakeSelectionTool* lassoFake = nullptr;

// SetUp puts 0.5 into all four components, a colour no case expects, so an action that never
// reaches the hook fails the comparison.
ktColor brushColor;
uint32_t selectedBrush = 0;

// Returns the dictionary with one reference already taken, which the caller hands to a
// DictionaryRef. An empty vector would still store an empty list under the key, so a case without
// the key has to build its own dictionary.
ktDictionary* colorDictionary(std::vector<float> components) {
    auto* parameters = new ktDictionary;
    parameters->ref();
    auto* list = new ktArray;
    for (float value : components)
        list->append(new ktNumberValue(value));
    parameters->set(u"color", list);
    return parameters;
}

class TpBrushColorActionsTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        registerActionCatalogue();
        brushColor = ktColor(0.5f, 0.5f, 0.5f, 0.5f);
        selectedBrush = 0;
        // The log is static and outlives a test, so it is emptied before each one.
        FakeSelectionTool::calls().clear();
        actionHooks().setBrushColor = [](const ktColor& color) { brushColor = color; };
        actionHooks().selectBrush = [](uint32_t id) { selectedBrush = id; };
    }
    ktDynArrayOf<ktActionEvent*> none;
};

} // namespace

// Three components get alpha 1, a fourth is taken as the alpha, and a missing key gives opaque
// black.
TEST_F(TpBrushColorActionsTest, ChangeColorReadsItsListAsAnOpaqueColourByDefault) {
    struct Case {
        const char* what;
        std::vector<float> list; // empty: no "color" key at all
        bool hasKey;
        ktColor expected;
    } cases[] = {
        {"red", {1, 0, 0}, true, ktColor(1, 0, 0, 1)},
        {"with alpha", {0, 1, 0, 0.25f}, true, ktColor(0, 1, 0, 0.25f)},
        {"missing", {}, false, ktColor(0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DictionaryRef parameters(c.hasKey ? colorDictionary(c.list) : new ktDictionary);
        // colorDictionary has already taken its reference; the plain dictionary takes it here, so
        // both kinds reach the end of the loop body with the same count.
        if (!c.hasKey)
            parameters->ref();
        std::unique_ptr<ktAction> action(
            ktActionRegistry::instance().create("ChangeColor", parameters.dictionary, none));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->perform());
        EXPECT_FLOAT_EQ(brushColor.red, c.expected.red);
        EXPECT_FLOAT_EQ(brushColor.green, c.expected.green);
        EXPECT_FLOAT_EQ(brushColor.blue, c.expected.blue);
        EXPECT_FLOAT_EQ(brushColor.alpha, c.expected.alpha);
    }
}

// An alpha of 1 can be left out because reading a list of three supplies it again; 0.5 would be
// lost without the fourth number.
TEST_F(TpBrushColorActionsTest, ChangeColorWritesAlphaOnlyWhenItIsNotOne) {
    TpChangeColorAction opaque(ktColor(1, 0, 0, 1), nullptr);
    DictionaryRef three(opaque.getParameters());
    ASSERT_NE(three->getArray(u"color"), nullptr);
    EXPECT_EQ(three->getArray(u"color")->count(), 3);
    TpChangeColorAction seeThrough(ktColor(1, 0, 0, 0.5f), nullptr);
    DictionaryRef four(seeThrough.getParameters());
    EXPECT_EQ(four->getArray(u"color")->count(), 4);
}

// Without parameters the action passes on an id with all 32 bits set, which differs from the 0
// that SetUp stored.
TEST_F(TpBrushColorActionsTest, AFactoryMadeChangeBrushAsksForTheNoBrushId) {
    std::unique_ptr<ktAction> action(makeCatalogueAction<TpChangeBrushAction>(nullptr, none));
    EXPECT_TRUE(action->perform());
    EXPECT_EQ(selectedBrush, 0xFFFFFFFFu);

    // While the brush editor holds the canvas nothing changes.
    static int warnings;
    // Static so that the lambda can count without a capture, and set here because a static keeps
    // its value if the test is run again in one process.
    warnings = 0;
    actionHooks().isBrushInputSuspended = [] { return true; };
    actionHooks().showCaptureModeWarning = [] { ++warnings; };
    TpChangeBrushAction busy(7);
    EXPECT_FALSE(busy.perform());
    // The id from the first action is still there, so 7 never reached the selectBrush hook.
    EXPECT_EQ(selectedBrush, 0xFFFFFFFFu);
    EXPECT_EQ(warnings, 1);
}

TEST_F(TpBrushColorActionsTest, ClipboardWorkFallsBackToTheLassoWithoutARectangleSelection) {
    FakeSelectionTool rectangle("rect");
    FakeSelectionTool lasso("lasso");
    rectangleFake = &rectangle;
    lassoFake = &lasso;
    actionHooks().selectionTool = [](int32_t id) -> TpSelectionTool* {
        if (id == TpToolId::kRectangleSelection)
            return rectangleFake;
        return id == TpToolId::kLasso ? lassoFake : nullptr;
    };
    TpCopyAction copy(true);
    TpCopyAction copyMerged(false);
    TpCutAction cut;
    TpClearAction clear;
    // Only the rectangle's flag changes between the passes. With false all four actions go to the
    // lasso, with true to the rectangle.
    for (bool rectangleSelects : {false, true}) {
        SCOPED_TRACE(rectangleSelects);
        rectangle.selected = rectangleSelects;
        FakeSelectionTool::calls().clear();
        EXPECT_TRUE(copy.perform());
        EXPECT_TRUE(copyMerged.perform());
        EXPECT_TRUE(cut.perform());
        EXPECT_TRUE(clear.perform());
        const std::string tool = rectangleSelects ? "rect" : "lasso";
        // Comparing the whole log also proves that each action makes exactly one call, and that
        // the flag of TpCopyAction chooses between copyLayer and copyMerged.
        EXPECT_EQ(FakeSelectionTool::calls(),
                  (std::vector<std::string>{tool + " copyLayer", tool + " copyMerged", tool + " cut",
                                            tool + " clear"}));
    }
    actionHooks().selectionTool = nullptr;
    EXPECT_TRUE(copy.perform()) << "without the tools nothing happens";
}

TEST_F(TpBrushColorActionsTest, AFillPlaysBackAtItsRecordedSeedToleranceAndColour) {
    newCanvas(32, 32);
    Layer* layer = layerAt(1);
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 16, 32, 1), 0xFF0000FFu); // left half red

    // This action is never performed; it only supplies the parameters. Its seed at x = 24 lies in
    // the right half, as the red box covers columns 0 to 15.
    TpFloodFillAction live(24, 10, 0.0f, ktColor(0, 0, 1, 1), false);
    DictionaryRef parameters(live.getParameters());
    for (const char16_t* key : {u"seedX", u"seedY", u"tolerance", u"allLayers"})
        EXPECT_NE(parameters->getNumber(key), nullptr);
    ASSERT_NE(parameters->getArray(u"color"), nullptr);

    std::unique_ptr<ktAction> replayed(
        ktActionRegistry::instance().create("FloodFill", parameters.dictionary, none));
    ASSERT_NE(replayed, nullptr);
    EXPECT_TRUE(replayed->perform());
    EXPECT_EQ(stackPixel(layer, 4, 4), 0xFF0000FFu) << "the red half is another region";
    // Pixels are packed as alpha, blue, green, red from the top byte down, so opaque blue reads
    // 0xFFFF0000.
    EXPECT_EQ(stackPixel(layer, 28, 4), 0xFFFF0000u);
    EXPECT_EQ(stackPixel(layer, 20, 30), 0xFFFF0000u);
}

// A fill without a colour gets alpha 0, unlike ChangeColor, where a missing list means opaque
// black.
TEST_F(TpBrushColorActionsTest, AFillRecordedWithoutItsInputUsesTheDefaults) {
    auto* empty = new ktDictionary;
    empty->ref();
    DictionaryRef parameters(empty);
    std::unique_ptr<ktAction> action(
        ktActionRegistry::instance().create("FloodFill", parameters.dictionary, none));
    auto* fill = dynamic_cast<TpFloodFillAction*>(action.get());
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->seedX, 0);
    EXPECT_EQ(fill->seedY, 0);
    EXPECT_EQ(fill->tolerance, 0.0f);
    EXPECT_EQ(fill->color.alpha, 0.0f);
    EXPECT_EQ(fill->color.red, 0.0f);
    EXPECT_FALSE(fill->allLayers);
}
