// Pane popup menus and in-place renaming on a real X server over the
// running program: a menu opened by a real click over a pane closes when
// another X client takes the focus and when a click lands outside it,
// leaving the screen as it was; a real double click on an editable name,
// typing and Enter rename it.
#include "Application/Panes/TpPanEditableTextItem.h"
#include "Application/Panes/TpPanTextItemRep.h"
#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneController.h"
#include "Application/Panes/TpPanePopupMenu.h"
#include "Application/Panes/TpPanePopupMenuImpl.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIMouseEvent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kPaneW = 200, kPaneH = 120;

/// A pane in grey whose presses open a popup menu at the pointer.
class MenuPane : public TpPane {
public:
    MenuPane() {
        setColor(new ktUI::Color(210, 210, 210, 255));
        setLayered(true);
        setGeometry(ktUI::Rectangle(0, 0, kPaneW, kPaneH));
    }
    void initialize() override {
        TpPane::initialize();
        menu = new TpPanePopupMenu(this);
        TpPanePopupMenuConfig* c = menu->config();
        c->width = 120;
        c->rowHeight = 24;
        c->separatorHeight = 6;
        c->borderWidth = 1;
        c->fontSize = 10;
        menu->addTextItem(u"Normal");
        menu->addTextItem(u"Multiply");
        menu->addSeparator();
        menu->addTextItem(u"Screen");
    }
    bool onPress(ktUI::MouseEvent& event) override {
        const ktLinear::Point2d s = event.screenPosition();
        menu->showAt(int(s.x), int(s.y) - menu->height());
        return true;
    }
    void defaultAt(double x, double y) { position = {x, y}; }
    bool defaultPosition(ktLinear::Point2d& p) override {
        p = position;
        return true;
    }

    kt::RefPtr<TpPanePopupMenu> menu;
    ktLinear::Point2d position{0.0, 0.0};
};

/// A pane in grey holding one editable name in black, to which it hands its
/// pointer events; its edit box exists before the pane opens.
class NamePane : public TpPane {
public:
    NamePane() {
        setColor(new ktUI::Color(210, 210, 210, 255));
        setLayered(true);
        setGeometry(ktUI::Rectangle(0, 0, kPaneW, kPaneH));
    }
    void addName(ktUI::EditBox* box) {
        name = new TpPanEditableTextItem("NamePane.Name", box, this);
        name->setGeometry(ktUI::Rectangle(10, 10, 180, 24));
        name->setTextColor(new ktUI::Color(0, 0, 0, 255));
        name->setText(u"Layer one");
        rootLayout()->append(name.get());
        invalidate(true, ktUI::Rectangle());
    }
    bool onPress(ktUI::MouseEvent& event) override { return forward(event); }
    bool onDoublePress(ktUI::MouseEvent& event) override { return forward(event); }
    bool defaultPosition(ktLinear::Point2d& p) override {
        p = position;
        return true;
    }

    kt::RefPtr<TpPanEditableTextItem> name;
    ktLinear::Point2d position{0.0, 0.0};

private:
    bool forward(ktUI::MouseEvent& event) {
        ktUI::WindowLayoutItem* item = itemAt(event.position());
        return item && item == name.get() && item->handleMouse(event);
    }
};

/// Renames the item to whatever the edit reported.
struct Renamer {
    void onEdited(TpPanEditableTextItem* item, ktString::IString& text) {
        ++edits;
        item->setText(text);
    }
    int edits = 0;
    ktRTB::Signal tracking;
};

class PaneMenuController : public TpPaneController {
public:
    explicit PaneMenuController(TpPane* pane) : pane_(pane) { pane->setController(this); }
    ktUI::Window* window() override { return pane_; }

private:
    TpPane* pane_;
};

/// Another X client: the helper program showing one colour at a place on
/// the screen (taking the focus as it shows) until it is ended.
class OtherClient {
public:
    OtherClient(int x, int y, int w, int h) {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string sx = std::to_string(x), sy = std::to_string(y), sw = std::to_string(w),
                    sh = std::to_string(h);
        const char* argv[] = {KT_COLOUR_WINDOW, sx.c_str(), sy.c_str(), sw.c_str(),
                              sh.c_str(),       "20a040",   nullptr};
        if (posix_spawn(&pid_, KT_COLOUR_WINDOW, &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        readFd_ = out[0];
    }
    ~OtherClient() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (readFd_ >= 0)
            close(readFd_);
    }
    /// True once the helper says its window shows (10 s at most).
    bool ready() {
        if (pid_ <= 0)
            return false;
        std::string got;
        pollfd p{readFd_, POLLIN, 0};
        while (got.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buffer[64];
            ssize_t n = read(readFd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got.find('\n') != std::string::npos;
    }

private:
    pid_t pid_ = -1;
    int readFd_ = -1;
};

RECT rectOf(ktUI::Window* w) {
    RECT r{};
    if (auto* native = dynamic_cast<ktUI::WinPanelWindow*>(w->implementation()))
        GetWindowRect(native->hwnd(), &r);
    return r;
}

// Under a window manager a pane shows once the manager maps it.
bool paneShown(ktUI::Window* w) {
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(w->implementation());
    return native && programX11::settleProgramUntil(
                         [&] { return programX11::shownWhereHeld(native->hwnd()); });
}

void paneMenuSettle() {
    programX11::settleProgram(12);
}

// Whether the menu is open and the display shows it where the program holds
// it: under a window manager it is mapped in the manager's own time.
bool menuShown(TpPanePopupMenu* menu) {
    return programX11::settleProgramUntil([&] {
        if (!menu->isShown())
            return false;
        auto* native = dynamic_cast<ktUI::WinPanelWindow*>(menu->window()->implementation());
        return native && programX11::shownWhereHeld(native->hwnd());
    });
}

int differences(const programX11::WindowPixels& a, const programX11::WindowPixels& b) {
    if (a.pixels.size() != b.pixels.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

// How many pixels of the screen over the rectangle differ from the picture,
// once the screen shows it or the wait has run out: a window manager unmaps
// a window, and the program repaints what it uncovers, in their own time.
int differencesOnceSettled(const RECT& r, const programX11::WindowPixels& picture) {
    programX11::WindowPixels now;
    int n = -1;
    (void)programX11::settleProgramUntil([&] {
        programX11::readScreenPixelsOver(r, &now);
        n = differences(now, picture);
        return n == 0;
    });
    return n;
}

} // namespace

TEST(PaneMenuX11Session, MenusCloseOnFocusLossAndOutsideClicks) {
    if (!std::getenv("PANE_MENU_SESSION"))
        GTEST_SKIP() << "only as the session of the pane menu test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpanemenu"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        paneMenuSettle();
        RECT frame{};
        GetWindowRect(frameWindow, &frame);
        RECT work{};
        ASSERT_TRUE(programX11::workAreaOf(frameWindow, &work));
        const int H = work.bottom - work.top;
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        paneMenuSettle();

        kt::RefPtr<MenuPane> pane(new MenuPane);
        // Over the frame, 150 from its left and 100 down from its top.
        pane->defaultAt(frame.left + 150, H - (frame.top + 100 + kPaneH));
        PaneMenuController controller(pane.get());
        ASSERT_TRUE(controller.show());
        ASSERT_TRUE(paneShown(pane.get())) << "the pane is on the screen";
        paneMenuSettle();
        const RECT paneRect = rectOf(pane.get());
        ASSERT_EQ(paneRect.right - paneRect.left, kPaneW);
        // The screen around the pane, wide enough for the menu too.
        const RECT around{paneRect.left, paneRect.top, paneRect.left + 340, paneRect.top + 240};
        const programX11::WindowPixels before = programX11::screenPixelsOver(around);

        // A real click in the pane's upper part opens the menu there. A
        // window manager that watches the button lets each half of the click
        // through in its own time, and maps the menu in its own time too.
        const int clickX = paneRect.left + 60, clickY = paneRect.top + 20;
        ASSERT_TRUE(programX11::heldClickAt(clickX, clickY));
        ASSERT_TRUE(menuShown(pane->menu.get())) << "the menu did not open";
        const RECT menuRect = rectOf(pane->menu->window());
        EXPECT_EQ(menuRect.left, clickX);
        EXPECT_EQ(menuRect.top, clickY);
        EXPECT_EQ(menuRect.bottom - menuRect.top, 3 * 24 + 6 + 2);
        const programX11::WindowPixels open = programX11::screenPixelsOver(around);
        EXPECT_GT(differences(open, before), 1000) << "the menu shows";

        // Another client's window takes the focus: the menu goes.
        {
            OtherClient other(frame.right - 120, frame.bottom - 120, 60, 60);
            ASSERT_TRUE(other.ready());
            // Under a window manager the other window is mapped, and takes
            // the focus, in the manager's own time.
            EXPECT_TRUE(programX11::settleProgramUntil([&] { return !pane->menu->isShown(); }))
                << "the menu stayed when the focus went";
            platX11FakeMotion(frame.right - 20, frame.bottom - 20);
            EXPECT_EQ(differencesOnceSettled(around, before), 0);
        }
        paneMenuSettle();

        // Opened again, a click outside it closes it without a choice.
        ASSERT_TRUE(programX11::heldClickAt(clickX, clickY));
        ASSERT_TRUE(menuShown(pane->menu.get())) << "the menu did not open again";
        const int chosenBefore = pane->menu->chosenId();
        EXPECT_TRUE(programX11::heldClickAt(frame.left + 40, frame.bottom - 60));
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return !pane->menu->isShown(); }))
            << "the menu stayed after a click outside it";
        EXPECT_EQ(pane->menu->chosenId(), chosenBefore);
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        EXPECT_EQ(differencesOnceSettled(around, before), 0)
            << "the screen is as it was before the menu opened";
        programX11::keepSnapshotOnFailure(frameWindow, folder, "menu.png");

        pane->menu = nullptr;
        pane->close();
        pane = nullptr;
    }
    program.stop();
}

TEST(PaneMenuX11, MenusCloseOnFocusLossAndOutsideClicks) {
    programX11::expectSessionPasses("PaneMenuX11Session.MenusCloseOnFocusLossAndOutsideClicks",
                                    "PANE_MENU_SESSION");
}

TEST(PaneMenuX11Session, ANameIsRenamedInPlace) {
    if (!std::getenv("PANE_NAME_SESSION"))
        GTEST_SKIP() << "only as the session of the pane name test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpanename"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        paneMenuSettle();
        RECT frame{};
        GetWindowRect(frameWindow, &frame);
        RECT work{};
        ASSERT_TRUE(programX11::workAreaOf(frameWindow, &work));
        const int H = work.bottom - work.top;
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        paneMenuSettle();
        kt::RefPtr<NamePane> pane(new NamePane);
        pane->position = {double(frame.left + 150), double(H - (frame.top + 100 + kPaneH))};
        PaneMenuController controller(pane.get());
        // The edit box and its native controls window exist as the pane opens;
        // clicks on the pane still reach it where no control lies.
        kt::RefPtr<ktUI::EditBox> box(new ktUI::EditBox("NamePane.EditBox", pane.get()));
        pane->addName(box.get());
        ASSERT_TRUE(controller.show());
        ASSERT_TRUE(paneShown(pane.get())) << "the pane is on the screen";
        paneMenuSettle();
        const RECT paneRect = rectOf(pane.get());
        Renamer renamer;
        ktRTB::connect(pane->name->textEdited,
                       ktRTB::makeFunction<TpPanEditableTextItem*, ktString::IString&, Renamer>(
                           &renamer, &Renamer::onEdited),
                       renamer.tracking);
        // The name lies 10 to 34 above the pane's bottom edge.
        const int nameX = paneRect.left + 60, nameY = paneRect.bottom - 22;
        programX11::doubleClickAt(POINT{nameX, nameY});
        // A window manager that watches the button lets the clicks through
        // in its own time.
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pane->name->isEditing(); }))
            << "the double click did not start the edit";
        for (UINT key : {UINT('I'), UINT('N'), UINT('K')})
            programX11::pressChord({key}, true);
        programX11::pressChord({VK_RETURN}, true);
        paneMenuSettle();
        EXPECT_FALSE(pane->name->isEditing());
        EXPECT_EQ(renamer.edits, 1);
        EXPECT_EQ(pane->name->text(), ktString::IString(u"ink")) << pane->name->text().asUTF8();
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        paneMenuSettle();
        // The pane shows the new name as the text look draws it. Under a
        // window manager the edit box's window leaves the screen in the
        // manager's own time (it shapes its frame after the program has
        // shaped the window), so the test waits until the screen shows it.
        const RECT nameRect{paneRect.left + 10, paneRect.bottom - 34, paneRect.left + 190,
                            paneRect.bottom - 10};
        std::vector<uint32_t> canvas(180 * 24, 0xFFD2D2D2u);
        kt::RefPtr<ktUI::Image> target = ktUI::imageFromPixels(180, 24, canvas.data());
        kt::RefPtr<ktUI::Image> text =
            pane->name->textRep()->renderText(u"ink", 180, 24, pane->name->textRep()->fontSize());
        ASSERT_TRUE(text.get() != nullptr);
        (void)ktUI::drawImageAt(target.get(), text.get(), 0, 0);
        int inked = 0;
        for (uint32_t p : canvas)
            inked += (p & 0xFFFFFF) != 0xD2D2D2;
        EXPECT_GT(inked, 20);
        programX11::WindowPixels shown;
        int mismatched = -1;
        (void)programX11::settleProgramUntil([&] {
            programX11::readScreenPixelsOver(nameRect, &shown);
            mismatched = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 180; ++x)
                    mismatched += shown.at(x, y) != (canvas[size_t(23 - y) * 180 + x] & 0xFFFFFF);
            return mismatched == 0;
        });
        EXPECT_EQ(mismatched, 0);
        programX11::keepSnapshotOnFailure(frameWindow, folder, "renamed.png");
        pane->close();
        pane = nullptr;
    }
    program.stop();
}

TEST(PaneMenuX11, ANameIsRenamedInPlace) {
    programX11::expectSessionPasses("PaneMenuX11Session.ANameIsRenamedInPlace",
                                    "PANE_NAME_SESSION");
}
