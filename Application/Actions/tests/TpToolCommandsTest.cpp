/*
 * Tests the undo commands of the selection, transform, warp and proxy tools on small canvases,
 * with fakes in place of the selection and the warp context. A command is built into a group from
 * newUndoGroup, run, and then moved back and forth by the undo manager or by a direct undoIt. The
 * fakes reduce their state to one number, so a test can see which snapshot was put back. Where no
 * tool is hooked up, transform and warp commands still succeed and just mark the document as
 * modified.
 */
#include "Application/Actions/TpAffineMatrix.h"
#include "Application/Actions/TpEnterProxyCommand.h"
#include "Application/Actions/TpSelectCommand.h"
#include "Application/Actions/TpSelectionState.h"
#include "Application/Actions/TpTransformLayerCommand.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/Actions/TpWarpCommand.h"
#include "Application/Actions/TpWarpCommandState.h"
#include "Application/Actions/TpWarpContext.h"
#include "Application/Actions/TpWarpMesh.h"
#include "Application/Actions/TpXFormSelectionCommand.h"
#include "Application/Actions/tests/CanvasTestSupport.h"
#include "Application/Actions/tests/FakeSelectionTool.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace actionstest;
using namespace canvastest;

namespace {

constexpr int32_t kStack = PaintManager::kCurrent;

/// A selection whose whole state is one outline number.
class OutlineState : public TpSelectionState {
public:
    explicit OutlineState(int value) : outline(value) {}
    int outline;
};

class OutlineSelection : public FakeSelectionTool {
public:
    OutlineSelection() : FakeSelectionTool("outline") {}
    TpSelectionState* captureState() override { return new OutlineState(outline); }
    // The downcast holds because captureState of this class hands out nothing but OutlineState.
    void restoreState(const TpSelectionState& state) override {
        outline = static_cast<const OutlineState&>(state).outline;
    }
    int outline = 0;
};

/// A warp context that notes which mesh it was given back.
class FakeWarpContext : public TpWarpContext {
public:
    virtual ~FakeWarpContext() = default;
    ImageBox box() const override { return box_; }
    ilImage* image() const override { return nullptr; }
    bool copyMeshTo(TpWarpMesh& out) const override {
        out = mesh_;
        return true;
    }
    // Notes the mesh's address as well as copying it, so a test can tell whether a command reused
    // its state or made a new one.
    void restore(const ImageBox& box, ilImage*, const TpWarpMesh& mesh) override {
        box_ = box;
        mesh_ = mesh;
        restoredFrom.push_back(&mesh);
    }
    // One number goes into both mesh and box: setStep(2) leaves meshes[0] as {2} and a box that
    // starts with 2. The clear matters because step() reads element 0; step() also needs an
    // earlier setStep, or there is no element to read.
    void setStep(float value) {
        mesh_.meshes[0].clear();
        mesh_.meshes[0].pushBack(value);
        box_ = ImageBox(int32_t(value), 0, 0, 4, 4, 1);
    }
    float step() const { return mesh_.meshes[0][0]; }

    std::vector<const TpWarpMesh*> restoredFrom;

private:
    ImageBox box_{0, 0, 0, 0, 0, 1};
    TpWarpMesh mesh_;
};

FakeWarpContext* warpFake = nullptr;

class TpToolCommandsTest : public CanvasTest {};

} // namespace

TEST_F(TpToolCommandsTest, UndoingASelectionChangeRestoresTheEarlierOutline) {
    newCanvas(16, 16);
    OutlineSelection selection;
    selection.outline = 1;
    // Captured ahead of the change: the command is given this earlier state, while the later one,
    // 2, it captures itself.
    TpSelectionState* before = selection.captureState();
    selection.outline = 2; // the selection code changes the outline
    ktUndo::Group* group = newUndoGroup("Select");
    auto* command = new TpSelectCommand(group, nullptr, before, &selection);
    EXPECT_TRUE(command->doIt());
    EXPECT_EQ(selection.outline, 2);

    // 5 is in neither snapshot, so the 1 after undo and the 2 after redo must come from the stored
    // states.
    selection.outline = 5; // later work not recorded here
    undo();
    EXPECT_EQ(selection.outline, 1);
    redo();
    EXPECT_EQ(selection.outline, 2) << "redo gives the outline captured with the command";
    undo();
    EXPECT_EQ(selection.outline, 1);
}

TEST_F(TpToolCommandsTest, ASelectionTransformStepSetsBothTransformsAndAppliesWhenAsked) {
    newCanvas(16, 16);
    OutlineSelection selection;
    FakeSelectionTool::calls().clear();
    TpAffineMatrix oldA, oldB, newA, newB;
    newA.tx = 3;
    ktUndo::Group* group = newUndoGroup("Transform");
    // The last argument asks for applyTransform after setTransforms; doIt and undoIt each make
    // that pair of calls, hence four log entries.
    auto* command = new TpXFormSelectionCommand(group, nullptr, oldA, oldB, newA, newB, &selection, true);
    EXPECT_TRUE(command->doIt());
    EXPECT_TRUE(command->undoIt());
    EXPECT_EQ(FakeSelectionTool::calls(),
              (std::vector<std::string>{"outline setTransforms", "outline applyTransform",
                                        "outline setTransforms", "outline applyTransform"}));
}

TEST_F(TpToolCommandsTest, UndoAndRedoOfAWarpStepReuseTheSameTwoStates) {
    newCanvas(16, 16, 2);
    FakeWarpContext context;
    warpFake = &context;
    actionHooks().warpContext = []() -> TpWarpContext* { return warpFake; };

    context.setStep(1.0f);
    kt::RefPtr<TpWarpCommandState> before(new TpWarpCommandState);
    ASSERT_TRUE(before->capture(context));
    context.setStep(2.0f);
    kt::RefPtr<TpWarpCommandState> after(new TpWarpCommandState);
    ASSERT_TRUE(after->capture(context));

    auto* command = new TpWarpCommand(newUndoGroup("Warp"), nullptr, before.get(), after.get());
    EXPECT_TRUE(command->doIt());
    // The address checks matter here: a command that captured afresh on each undo could pass the
    // value checks yet give back a different mesh.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        undo();
        EXPECT_EQ(context.step(), 1.0f);
        EXPECT_EQ(context.restoredFrom.back(), &before->mesh());
        redo();
        EXPECT_EQ(context.step(), 2.0f);
        EXPECT_EQ(context.restoredFrom.back(), &after->mesh());
    }
    EXPECT_EQ(command->before(), before.get());
    EXPECT_EQ(command->after(), after.get());
    // The context ends with this test while the command stays with the undo manager until
    // teardown, so the hook must stop returning it.
    warpFake = nullptr;
}

TEST_F(TpToolCommandsTest, WithoutTheirToolsTransformAndWarpStepsOnlyMarkTheDocument) {
    newCanvas(16, 16);
    ktUndo::Group* group = newUndoGroup("Transform");
    TpAffineMatrix identity;
    const int32_t before = modified;
    auto* transform = new TpTransformLayerCommand(group, nullptr, identity, 1, 2, identity, 3, 4);
    EXPECT_GT(modified, before) << "building the step marks the document";
    int32_t marks = modified;
    EXPECT_TRUE(transform->doIt());
    EXPECT_GT(modified, marks);
    marks = modified;
    EXPECT_TRUE(transform->undoIt());
    EXPECT_GT(modified, marks);

    kt::RefPtr<TpWarpCommandState> state(new TpWarpCommandState);
    auto* warp = new TpWarpCommand(group, nullptr, state.get(), state.get());
    // Read after the warp command is built, so the 2 counts one mark for doIt and one for undoIt.
    marks = modified;
    EXPECT_TRUE(warp->doIt());
    EXPECT_TRUE(warp->undoIt());
    EXPECT_EQ(modified, marks + 2);
}

TEST_F(TpToolCommandsTest, AnImageModeTransformStepKeepsItsValuesAsTheToolNeedsThem) {
    newCanvas(16, 16);
    TpAffineMatrix matrix;
    matrix.a = 2;
    // The group owns the command.
    TpTransformLayerCommand& command =
        *new TpTransformLayerCommand(newUndoGroup("Transform"), nullptr, matrix, 5, 6, 7, 8);
    // This form takes one matrix for both old and new. Of the numbers 5, 6, 7 and 8, the old pair
    // gets 5 and 6, the new pair gets 5 twice, and 7 and 8 become the extras.
    EXPECT_TRUE(command.imageMode());
    EXPECT_EQ(command.oldMatrix(), matrix);
    EXPECT_EQ(command.newMatrix(), matrix);
    EXPECT_EQ(command.oldPair(0), 5);
    EXPECT_EQ(command.oldPair(1), 6);
    EXPECT_EQ(command.newPair(0), 5);
    EXPECT_EQ(command.newPair(1), 5);
    EXPECT_EQ(command.extra(0), 7);
    EXPECT_EQ(command.extra(1), 8);
    ilImageRef image;
    // -1 is a marker: a getImage that answers false must leave its outputs alone.
    float x = -1, y = -1;
    EXPECT_FALSE(command.getImage(image, x, y));
    EXPECT_EQ(x, -1);
}

TEST_F(TpToolCommandsTest, UndoingAnEnterProxyCommandLeavesProxyMode) {
    newCanvas(16, 16);
    ASSERT_FALSE(paint().isInProxy(kStack));
    // No doIt follows: making the command already enters proxy mode.
    ASSERT_TRUE(makeEnterProxyCommand(newUndoGroup("Proxy"), true));
    EXPECT_TRUE(paint().isInProxy(kStack));
    undo();
    EXPECT_FALSE(paint().isInProxy(kStack));
    redo();
    EXPECT_TRUE(paint().isInProxy(kStack));
    EXPECT_FALSE(makeEnterProxyCommand(nullptr, false)) << "no group, no command";
    // Proxy mode still stands, so the refused call did nothing; the test then leaves the mode by
    // hand.
    EXPECT_TRUE(paint().isInProxy(kStack));
    (void)paint().exitProxy(kStack);
}
