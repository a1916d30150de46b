// The library list inside a pane: what the pane draws for a selected group
// and its brushes, and the group's menu button under a press.

#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushSubgroupLayout.h"
#include "Application/PaneViews/BrushLibrary/tests/BrushLibraryTestSupport.h"

#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace BrushLibTest;

namespace {

LRESULT libraryHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

void pumpLibraryPane() {
    for (int turn = 0; turn < 3; ++turn) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
    }
}

/// A white pane holding a library list of three groups at its bottom left.
class LibraryPane : public TpPane {
public:
    LibraryPane() {
        setColor(new ktUI::Color(255, 255, 255, 255));
        setGeometry(ktUI::Rectangle(0, 0, 800, 500));
    }
    void initialize() override {
        TpPane::initialize();
        list =
            new TpBrushGroupContainer("BrushGroupContainer", makeGroupRecords({20, 3, 0}), 0, this);
        list->setPosition(0, 0);
        rootLayout()->append(list);
    }
    /// The groups' looks are their backgrounds, drawn under their items.
    bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) override {
        if (!layout->rep() || layout->isRoot())
            return false;
        return drawItemDirtyParts(context, layout);
    }
    bool defaultPosition(ktLinear::Point2d& position) override {
        position = {200.0, 200.0};
        return true;
    }
    TpBrushGroupContainer* list = nullptr;
};

class LibraryPaneController : public TpPaneController {
public:
    explicit LibraryPaneController(TpPane* pane) : pane_(pane) { pane->setController(this); }
    ktUI::Window* window() override { return pane_; }

private:
    TpPane* pane_;
};

/// A headless screen with the program's main window, as the panes meet it.
class LibraryScene {
public:
    LibraryScene() {
        useProgramFiles();
        EXPECT_TRUE(platSetHeadlessScreen("1600x1000+0+0"));
        factory_ = new ktUI::WinFactory(true);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &libraryHostProc;
        wc.lpszClassName = u"BrushLibraryTestHost";
        RegisterClassExW(&wc);
        host_ =
            CreateWindowExW(0, u"BrushLibraryTestHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100, 100, 1200, 800, nullptr, nullptr, nullptr, nullptr);
        main_ = makePaneMainWindow();
        factory_->setMainWindow(main_.get());
        factory_->fakeMainWindow()->attachHostWindow(host_);
        pumpLibraryPane();
    }
    ~LibraryScene() {
        getPaneManager()->destroyAllPanes();
        if (IsWindow(host_))
            DestroyWindow(host_);
        factory_->releaseHostBinding();
        main_ = nullptr;
        factory_ = nullptr;
        platSetHeadlessScreen(nullptr);
    }

    /// The pane's pixel (0xAARRGGBB) at (x, y), y up from its bottom.
    static uint32_t pixel(ktUI::Window* window, int x, int y) {
        auto* impl = dynamic_cast<ktUI::WinPanelWindow*>(window->implementation());
        auto* d = static_cast<ktUI::WinDibDrawImpl*>(impl->draw());
        return d->pixels()[size_t(y) * size_t(d->width()) + size_t(x)];
    }

private:
    kt::RefPtr<ktUI::WinFactory> factory_;
    kt::RefPtr<ktUI::FakeMainWindow> main_;
    HWND host_ = nullptr;
};

ktUI::MouseEvent pressAt(TpPane* pane, double x, double y) {
    ktUI::Rectangle frame;
    pane->frame(frame);
    return ktUI::MouseEvent({x, y}, {x, frame.height() - y}, {frame.x() + x, frame.y() + y}, 1, 1,
                            1, 0);
}

} // namespace

TEST(TpBrushGroupLayout, PaneDrawsTheSelectedBandAndTheIcons) {
    LibraryScene scene;
    CountingIcons icons;
    kt::RefPtr<LibraryPane> pane(new LibraryPane);
    LibraryPaneController controller(pane.get());
    ASSERT_TRUE(controller.show());
    pumpLibraryPane();
    TpBrushGroupContainer* list = pane->list;
    ASSERT_NE(list, nullptr);
    // From the top: 153 (20 brushes), 113, 113.
    ASSERT_EQ(list->size().y, 379);
    list->selectGroupAt(0);
    pane->invalidateItem(nullptr, true, true);
    pumpLibraryPane();

    struct Probe {
        const char* what;
        int x, y; // pane coordinates, y up
        uint32_t colour;
    } probes[] = {
        // The selected group's band: deeper behind the title, lighter
        // behind the icons; the picture is drawn the right way up.
        {"selected band, title row", 400, 379 - 20, 0xFFC9DCF1},
        {"selected band, low part", 400, 379 - 150, 0xFFDBE7F5},
        {"unselected group", 400, 379 - 153 - 20, 0xFFEFEFEF},
        {"last group", 500, 5, 0xFFEFEFEF},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(LibraryScene::pixel(pane.get(), p.x, p.y), p.colour);
    }
    // The icons were read for the shown slots only, each in its normal
    // state: 20 + 3 brushes, the empty slot reads nothing.
    EXPECT_EQ(icons.totalLoads(), 23);
    EXPECT_EQ(icons.loadsOf("Felt_Pen_over.png"), 0);
    // An icon is drawn on its slot: its plate differs from the band.
    ktUI::Rectangle slot;
    ASSERT_TRUE(findItemRect(pane.get(), list->groupAt(1)->rowAt(0)->itemAt(0), slot));
    EXPECT_NE(LibraryScene::pixel(pane.get(), int(slot.x()) + 20, int(slot.y()) + 20), 0xFFEFEFEFu);
    pane->close();
}

TEST(TpBrushGroupLayout, APressOnTheMenuButtonSelectsThenOpensTheMenu) {
    LibraryScene scene;
    kt::RefPtr<LibraryPane> pane(new LibraryPane);
    LibraryPaneController controller(pane.get());
    ASSERT_TRUE(controller.show());
    pumpLibraryPane();
    TpBrushGroupContainer* list = pane->list;
    TpBrushGroupLayout* group = list->groupAt(1);
    struct Case {
        const char* what;
        bool onButton;
        int32_t menuAnswer;
        bool handled;
        int menus, refreshes;
    } cases[] = {
        {"beside the button", false, 527, false, 0, 0},
        {"on the button, a command chosen", true, 527, true, 1, 1},
        {"on the button, nothing chosen", true, -1, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HookRecorder hooks;
        hooks.log().menuAnswer = c.menuAnswer;
        list->selectGroupAt(0);
        ASSERT_FALSE(group->menuButton()->isVisible());
        // The button's place in the pane is known even while it is hidden.
        ktUI::Rectangle button;
        ASSERT_TRUE(findItemRect(pane.get(), group->menuButton(), button));
        const double x = c.onButton ? button.x() + 12 : button.x() - 100;
        const double y = button.y() + 12;
        ktUI::MouseEvent press = pressAt(pane.get(), x, y);
        EXPECT_EQ(group->onMouse(press), c.handled);
        EXPECT_EQ(list->selectedGroup(), group) << "selected first, in every case";
        EXPECT_TRUE(group->menuButton()->isVisible());
        ASSERT_EQ(int(hooks.log().menus.size()), c.menus);
        if (c.menus) {
            // At the press, on the native screen (y down).
            ktLinear::Point2d screen = press.screenPosition();
            ASSERT_TRUE(pane->toScreen(screen));
            EXPECT_EQ(hooks.log().menus[0].first, int32_t(screen.x));
            EXPECT_EQ(hooks.log().menus[0].second, int32_t(screen.y));
        }
        EXPECT_EQ(hooks.log().refreshes, c.refreshes);
    }
    pane->close();
}
