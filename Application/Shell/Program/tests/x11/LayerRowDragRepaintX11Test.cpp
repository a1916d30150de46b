// A row drag in the layer pane on a real X server draws again only the rows
// whose drop marker comes or goes. Each row gets a small mark drawn straight
// into the pane's window, past the program; a row the program paints again
// loses its mark, a row it leaves alone keeps it. The row the marker reaches
// losing its mark shows that a repaint would take the marks away.
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Panes/TpPane.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRowDragLayers = 5;
constexpr uint32_t kRowDragMark = 0xFF00FF; // as the stored picture holds it, less alpha

// A row's mark: a small square in the middle of the row, in the pane
// window's client coordinates.
struct RowDragMark {
    int32_t position = 0;
    POINT at{};
};

std::vector<RowDragMark> rowDragMarks(TpLayerPane* pane) {
    std::vector<RowDragMark> marks;
    ktUI::Rectangle frame;
    pane->frame(frame);
    for (int32_t position = 1; position <= kRowDragLayers; ++position) {
        TpLayerLayout* row = pane->layerList()->rowFor(position);
        ktUI::Rectangle r;
        if (!row || !findItemRect(pane, row, r))
            continue;
        // The pane counts y up from its bottom edge.
        marks.push_back({position, POINT{int(r.x() + r.width() / 2),
                                         int(frame.height() - (r.y() + r.height() / 2))}});
    }
    return marks;
}

void drawRowDragMarks(HWND window, const std::vector<RowDragMark>& marks) {
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
    for (const RowDragMark& m : marks) {
        const RECT square{m.at.x - 2, m.at.y - 2, m.at.x + 2, m.at.y + 2};
        FillRect(dc, &square, brush);
    }
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// The rows whose mark the stored picture still shows whole.
std::set<int32_t> rowsKeepingTheirMark(HWND window, const std::vector<RowDragMark>& marks) {
    const programX11::WindowPixels s = programX11::storedPixelsOf(window);
    std::set<int32_t> kept;
    for (const RowDragMark& m : marks) {
        bool whole = true;
        for (int dy = -2; dy < 2; ++dy)
            for (int dx = -2; dx < 2; ++dx) {
                const int x = m.at.x + dx, y = m.at.y + dy;
                whole = whole && x >= 0 && y >= 0 && x < s.width && y < s.height &&
                        (s.at(x, y) & 0xFFFFFFu) == kRowDragMark;
            }
        if (whole)
            kept.insert(m.position);
    }
    return kept;
}

std::string rowList(const std::set<int32_t>& rows) {
    std::string text;
    for (int32_t r : rows)
        text += std::to_string(r) + " ";
    return text;
}

} // namespace

TEST(LayerRowDragRepaintX11Session, ARowDragRepaintsOnlyTheRowsItsMarkerCrosses) {
    if (!std::getenv("LAYER_ROW_DRAG_REPAINT_SESSION"))
        GTEST_SKIP() << "only as the session of the row drag repaint test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qrowdrag"));
    // Panels that are not layered paint what WM_PAINT asks for and no more,
    // so the marks outside it stay.
    ASSERT_NO_FATAL_FAILURE(programX11::launchWithTheLayerPane(program, false));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return program.controller().document() != nullptr; }, 30.0));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        while (thePaintManager().getLayerCount(PaintManager::kCurrent) < kRowDragLayers)
            layers->addLayer();
        TpLayerPane* pane = layers->pane();
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                return pane->layerList()->rowFor(kRowDragLayers) != nullptr &&
                       rowDragMarks(pane).size() == size_t(kRowDragLayers);
            },
            30.0));
        auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
        ASSERT_NE(native, nullptr);
        const HWND paneWindow = native->hwnd();

        // The top row, the current one, taken by its move handle.
        POINT handle{};
        ASSERT_TRUE(programX11::layerMoveHandleOnScreen(pane, kRowDragLayers, &handle));
        const int x = handle.x, y = handle.y;
        platX11FakeMotion(x, y);
        programX11::settleProgram();
        platX11FakeButton(1, true);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pane->isRowDragging(); }, 10.0));

        // Each step moves the pointer down to a number of rows below the
        // start; the rows drawn again are those the marker leaves and
        // reaches, whatever rows the pointer passes on the way.
        const int step = TpLayerPane::rowHeight() + 2;
        const std::vector<RowDragMark> marks = rowDragMarks(pane);
        struct Step {
            int rowsDown;
            int32_t target;
            std::set<int32_t> repainted;
        };
        const Step steps[] = {
            {1, kRowDragLayers - 1, {kRowDragLayers - 1}},
            {3, kRowDragLayers - 3, {kRowDragLayers - 1, kRowDragLayers - 3}},
            {2, kRowDragLayers - 2, {kRowDragLayers - 3, kRowDragLayers - 2}},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE("pointer " + std::to_string(s.rowsDown) + " rows down");
            ASSERT_NO_FATAL_FAILURE(drawRowDragMarks(paneWindow, marks));
            programX11::settleProgram();
            ASSERT_EQ(rowsKeepingTheirMark(paneWindow, marks).size(), marks.size())
                << "every row shows its mark before the move";
            platX11FakeMotion(x, y + s.rowsDown * step + step / 2);
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return TpLayerPane::dropTarget() == s.target; }, 10.0))
                << "drop target " << TpLayerPane::dropTarget() << ", scrolling "
                << pane->isAutoScrolling() << ", row step " << step;
            programX11::settleProgram();
            std::set<int32_t> expectKept;
            for (const RowDragMark& m : marks)
                if (!s.repainted.count(m.position))
                    expectKept.insert(m.position);
            const std::set<int32_t> kept = rowsKeepingTheirMark(paneWindow, marks);
            EXPECT_EQ(kept, expectKept) << "rows keeping their mark: " << rowList(kept)
                                        << "; expected: " << rowList(expectKept);
        }
        platX11FakeButton(1, false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !pane->isRowDragging(); }, 10.0));
    }
    program.stop();
}

TEST(LayerRowDragRepaintX11, ARowDragRepaintsOnlyTheRowsItsMarkerCrosses) {
    programX11::expectSessionPasses(
        "LayerRowDragRepaintX11Session.ARowDragRepaintsOnlyTheRowsItsMarkerCrosses",
        "LAYER_ROW_DRAG_REPAINT_SESSION");
}
