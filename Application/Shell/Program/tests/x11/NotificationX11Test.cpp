// The notification pane on a real X server over the running program. With
// an active notification stored in the user's preferences the program
// opens the pane at start-up, before the user's work: the pane's picture
// is exactly the program's frame art (grey bands, title bar and close
// button) around a blank page. Dragged by its title bar it follows the
// pointer, and a real click on the close button ends it
// and the start-up goes on; the run's check then asks the notification
// service (a loopback server of the test) and installs the new
// notification it offers for the next start; the lagoon's notification
// button then opens the pane again on the page installed since. With
// "KLV_BLOCK_NOTIFICATION" set no pane opens and the service hears nothing.
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Online/TpLocaleLanguageManager.h"
#include "Application/Online/TpNotificationCheckNewController.h"
#include "Application/Online/TpNotificationDownloadController.h"
#include "Application/Online/TpNotificationInfo.h"
#include "Application/Online/TpNotificationPane.h"
#include "Application/Online/TpNotificationPaneController.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpVersionManager.h"
#include "Application/Shell/Win32/TpWinWeb.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktZIPFile.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/platTestHttpServer.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kNotificationW = TpNotificationPane::kWidth,
              kNotificationH = TpNotificationPane::kHeight;
constexpr int kBand = TpNotificationPane::kBand;
// The close button's centre from the pane's top left: the title bar lies
// just under the top band; the button is 13 pixels square.
constexpr int kCloseCentreX = kBand + TpNotificationPane::kCloseX + 6;
constexpr int kCloseCentreY =
    kBand + (TpNotificationPane::kTitleHeight - TpNotificationPane::kCloseY - 13) + 6;

// The service is asked in the language of the test, whatever the machine's.
class SessionLanguage : public TpLocaleLanguageManager {
public:
    ktString::IString languageCode() override { return ktString::IString(u"en-US"); }
};

std::string utf8(const ktString::IString& s) {
    return s.asUTF8();
}

HWND paneWindow() {
    TpPane* pane = getPaneManager()->paneAt(TpPaneMgr::NotificationPane);
    auto* native = pane ? dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()) : nullptr;
    return native ? native->hwnd() : nullptr;
}

// The drag of the title bar: from a point of it, right, in steps.
constexpr int kTitleGrabX = 200;
constexpr int kTitleGrabY = kBand + 10;
constexpr int kDragX = 60;
constexpr int kDragSteps = 6;

// What the timer saw and did while the pane ran modally.
struct ModalRun {
    int ticks = 0;
    int shownTicks = 0;
    bool clicked = false;
    RECT frame{};
    std::vector<uint32_t> shot;
    int width = 0, height = 0;
    // Where the picture is also kept, to be looked at when the test fails
    // (the session's folder goes when it passes).
    std::string keepAs;
    // Drag the pane by its title bar before closing it; where it went.
    bool drag = false;
    RECT moved{};
    // How far the pane's run has gone, and what it waits on (for a report
    // when it never got further).
    int step = 0;
    int dragStep = 0;
    POINT pointer{};
    std::string waiting = "the pane to show";
    std::chrono::steady_clock::time_point started{};
};
ModalRun gNotificationRun;

// The pointer moved to the point, to be waited on until the program has it.
void notificationPointerTo(int x, int y) {
    gNotificationRun.pointer = POINT{x, y};
    platX11FakeMotion(x, y);
}

// Whether the program has the pointer where it was moved last, over the
// pane as the display shows it: a press there reaches the pane and no
// window manager's frame or window below.
bool notificationPointerOnPane(HWND pane) {
    POINT at{};
    GetCursorPos(&at);
    return at.x == gNotificationRun.pointer.x && at.y == gNotificationRun.pointer.y &&
           platX11TopLevelUnderPointer() == pane;
}

// Runs inside the pane's modal loop and takes each step once the program
// (and the window manager, where it matters) has done what the last one
// asked: the pane shown where the program holds it, then its picture taken;
// with a drag asked for, its title bar pressed, dragged kDragX pixels to the
// right a step at a time and let go; then its close button clicked with the
// real pointer where the pane went. A pane that never gets there is ended
// after a minute, failing the test, so that the session does not hang.
void onPaneTimer(HWND, UINT, UINT_PTR id, DWORD) {
    ModalRun& run = gNotificationRun;
    if (run.ticks++ == 0)
        run.started = std::chrono::steady_clock::now();
    HWND pane = paneWindow();
    if (std::chrono::steady_clock::now() - run.started > std::chrono::seconds(60)) {
        KillTimer(nullptr, id);
        ADD_FAILURE() << "the pane's run stopped waiting for " << run.waiting;
        getNotificationPane()->endModal(-7);
        return;
    }
    if (!pane || !IsWindowVisible(pane) || run.clicked)
        return;
    ++run.shownTicks;
    switch (run.step) {
    case 0:
        // Its picture once the display shows it where the program holds it
        // and the program has drawn all it was given: a window manager maps
        // a window in its own time, and a press given before would reach
        // whatever lay there.
        if (!programX11::shownWhereHeld(pane) || !platThreadBusyWith().empty() ||
            !platX11WindowManagerCaughtUp(20000))
            return;
        GetWindowRect(pane, &run.frame);
        EXPECT_TRUE(platSnapshotWindow(pane, &run.shot, &run.width, &run.height));
        if (!run.keepAs.empty())
            (void)platSnapshotWindowToPng(pane, run.keepAs);
        if (run.drag) {
            notificationPointerTo(run.frame.left + kTitleGrabX, run.frame.top + kTitleGrabY);
            run.waiting = "the pointer on the title bar";
            run.step = 1;
        } else {
            run.moved = run.frame;
            run.step = 4;
        }
        break;
    case 1:
        if (!notificationPointerOnPane(pane))
            return;
        platX11FakeButton(1, true);
        run.waiting = "the press on the title bar";
        run.step = 2;
        break;
    case 2: {
        // Each move once the program has the last; the press first (a
        // manager that watches the button lets it through late).
        if (GetAsyncKeyState(VK_LBUTTON) >= 0) {
            run.waiting = "the press on the title bar";
            return;
        }
        POINT at{};
        GetCursorPos(&at);
        if (run.dragStep > 0 && (at.x != run.pointer.x || at.y != run.pointer.y))
            return;
        if (run.dragStep == kDragSteps) {
            platX11FakeButton(1, false);
            run.waiting = "the release of the title bar";
            run.step = 3;
            break;
        }
        ++run.dragStep;
        notificationPointerTo(run.frame.left + kTitleGrabX + run.dragStep * kDragX / kDragSteps,
                              run.frame.top + kTitleGrabY);
        run.waiting = "drag step " + std::to_string(run.dragStep);
        break;
    }
    case 3:
        // Where the pane went, once the release has come and the display
        // shows the pane where the program put it.
        if (GetAsyncKeyState(VK_LBUTTON) < 0 || !programX11::shownWhereHeld(pane) ||
            !platX11WindowManagerCaughtUp(20000))
            return;
        GetWindowRect(pane, &run.moved);
        run.step = 4;
        break;
    case 4:
        notificationPointerTo(run.moved.left + kCloseCentreX, run.moved.top + kCloseCentreY);
        run.waiting = "the pointer on the close button";
        run.step = 5;
        break;
    case 5:
        // Press and release given together: the pane's loop ends with the
        // click, and no tick would come to let a held button go.
        if (!notificationPointerOnPane(pane))
            return;
        platX11FakeButton(1, true);
        platX11FakeButton(1, false);
        run.clicked = true;
        KillTimer(nullptr, id);
        break;
    }
    platSyncDisplay();
}

// The pane's expected picture, as 0xRRGGBB from its top left: the page
// white, the four bands, the title bar and the close button of the
// program's own pack at their places.
std::vector<uint32_t> notificationExpectedPane() {
    std::vector<uint32_t> canvas(size_t(kNotificationW) * kNotificationH, 0xFFFFFFFFu);
    kt::RefPtr<ktUI::Image> target =
        ktUI::imageFromPixels(kNotificationW, kNotificationH, canvas.data());
    struct Piece {
        const char16_t* name;
        int x, y; // bottom-left, image rows counting from the bottom
    } pieces[] = {
        {u"notification_border_left.png", 0, 0},
        {u"notification_border_right.png", kNotificationW - kBand, 0},
        {u"notification_border_top.png", kBand, kNotificationH - kBand},
        {u"notification_border_bottom.png", kBand, 0},
        {u"gallery_title_bg.png", kBand, kNotificationH - kBand - TpNotificationPane::kTitleHeight},
        {u"pane_close.png", kBand + TpNotificationPane::kCloseX,
         kNotificationH - kBand - TpNotificationPane::kTitleHeight + TpNotificationPane::kCloseY},
    };
    for (const Piece& p : pieces) {
        ilImageRef art = ktResourceManager::instance()->loadImage(p.name);
        EXPECT_TRUE(art.get() != nullptr) << utf8(ktString::IString(p.name));
        if (!art.get())
            continue;
        kt::RefPtr<ktUI::Image> picture(new ktUI::Image(art.get(), 1.0f));
        (void)ktUI::drawImageAt(target.get(), picture.get(), p.x, p.y);
    }
    std::vector<uint32_t> rows(canvas.size());
    for (int y = 0; y < kNotificationH; ++y)
        for (int x = 0; x < kNotificationW; ++x)
            rows[size_t(y) * kNotificationW + x] =
                canvas[size_t(kNotificationH - 1 - y) * kNotificationW + x] & 0xFFFFFF;
    return rows;
}

// Rows of the taken picture that differ from the expected one (BGRA).
std::vector<int> differingRows(const std::vector<uint32_t>& want) {
    std::vector<int> rows;
    if (gNotificationRun.width != kNotificationW || gNotificationRun.height != kNotificationH)
        return {-1};
    for (int y = 0; y < kNotificationH; ++y) {
        for (int x = 0; x < kNotificationW; ++x) {
            // Blue, green, red, alpha in memory: 0xAARRGGBB.
            if ((gNotificationRun.shot[size_t(y) * kNotificationW + x] & 0xFFFFFF) !=
                want[size_t(y) * kNotificationW + x]) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The user's preferences with an installed notification that is active
// now, and the web links pointing the service at the server.
void storeActiveNotification(const fs::path& dataFolder, const std::string& serviceUrl) {
    fs::create_directories(dataFolder / "Notification" / "42");
    std::ofstream(dataFolder / "Notification" / "42" / "welcome.html") << "<p>welcome</p>";
    std::ofstream(dataFolder / "userPreferences.xml")
        << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
           "<int name=\"Notification Id\" value=\"42\" default=\"-1\"/>\n"
           "<int name=\"Notification Last Id\" value=\"42\" default=\"-1\"/>\n"
           "<string name=\"Notification Begin Time\" value=\"2000-01-01 00:00:00\" "
           "default=\"\"/>\n"
           "<string name=\"Notification End Time\" value=\"2999-12-31 23:59:59\" default=\"\"/>\n"
           "<string name=\"Notification Link\" value=\""
        << (dataFolder / "Notification" / "42" / "welcome.html").string()
        << "\" default=\"\"/>\n</userPreferences>\n";
    const fs::path links = dataFolder / "links";
    fs::create_directories(links);
    std::ofstream(links / "webLinks.xml")
        << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
           "<string name=\"notificationService\" value=\""
        << serviceUrl << "\" default=\"\"/>\n</userPreferences>\n";
    TpWinWeb::instance()->readLinkSettings(ktString::IString(links.u16string().c_str()));
}

// A point of the canvas view (x right, y up from its bottom-left corner)
// on the screen: the lagoon lies in that corner.
POINT lagoonPoint(int x, int y) {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    HWND canvas = view && view->window() ? view->window()->getHwnd() : nullptr;
    EXPECT_NE(canvas, nullptr);
    POINT origin{0, 0};
    RECT client{};
    if (canvas) {
        GetClientRect(canvas, &client);
        ClientToScreen(canvas, &origin);
    }
    return POINT{origin.x + x, origin.y + client.bottom - 1 - y};
}

plat::test::LocalHttpServer::Page served(const std::string& body) {
    plat::test::LocalHttpServer::Page p;
    p.body = body;
    return p;
}

// The service offers notification 43, whose package holds spring.html.
void offerNotification(plat::test::LocalHttpServer& server, const std::string& folder) {
    const std::string page = folder + "/spring.html";
    std::ofstream(page) << "<p>spring</p>";
    const std::string package = folder + "/spring.zip";
    std::unique_ptr<ktZIPFile> zip(
        ktZIPFile::open(ktString::IString(fs::path(package).u16string().c_str())));
    ASSERT_TRUE(zip && zip->create());
    ASSERT_TRUE(zip->addFile(ktString::IString(fs::path(page).u16string().c_str())));
    ASSERT_TRUE(zip->close());
    server.setPage("/pkg/spring.en.zip", served(fileText(package)));
    server.setPage("/api/v2/?op=GetNotifications&app_id=QUILLMERE_NUVEX_WIN&language_id=" +
                       std::string("en-US") + "&format=xml",
                   served("<notifications><notification><id>43</id><type>news</type>"
                          "<begintime>2000-01-01 00:00:00</begintime>"
                          "<endtime>2999-12-31 23:59:59</endtime><zipUrl>" +
                          server.url("/pkg/spring.en.zip") +
                          "</zipUrl></notification>"
                          "</notifications>"));
}

} // namespace

TEST(NotificationX11Session, AnActiveNotificationOpensAtStartMovesByItsTitleAndClosesByItsButton) {
    if (!std::getenv("NOTIFICATION_SESSION"))
        GTEST_SKIP() << "only as the session of the notification test";
    unsetenv("KLV_BLOCK_NOTIFICATION");
    plat::test::LocalHttpServer server;
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qnotify"));
    ASSERT_NO_FATAL_FAILURE(offerNotification(server, program.folder()));
    SessionLanguage language;
    setNotificationLanguageManager(&language);
    fs::path dataFolder;
    gNotificationRun = ModalRun();
    gNotificationRun.keepAs = program.folder() + "/notification.png";
    gNotificationRun.drag = true;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onPaneTimer);
    ASSERT_NO_FATAL_FAILURE(program.launch([&] {
        dataFolder = fs::path(utf8(TpVersionManager::instance()->dataFolder()));
        storeActiveNotification(dataFolder, server.url("/"));
    }));
    KillTimer(nullptr, timer);
    // launch returned: the modal run has ended.
    EXPECT_TRUE(gNotificationRun.clicked) << "the pane never showed";
    EXPECT_EQ(getNotificationPane()->lastResult(), 1) << "closed by its button";
    // The title bar moved the pane with the pointer.
    EXPECT_EQ(gNotificationRun.moved.left, gNotificationRun.frame.left + kDragX);
    // Within a pixel: the pane is pulled under the point it was grabbed by,
    // which its centred place may have left a rounding step away.
    EXPECT_NEAR(gNotificationRun.moved.top, gNotificationRun.frame.top, 1);
    const std::vector<int> rows = differingRows(notificationExpectedPane());
    EXPECT_TRUE(rows.empty()) << rows.size() << " rows differ, the first " << rows.front();
    if (!rows.empty())
        std::printf("the pane's picture: %s\n", gNotificationRun.keepAs.c_str());
    EXPECT_EQ(
        utf8(getPaneManager()->pane<TpNotificationPane>(TpPaneMgr::NotificationPane)->loadedUrl()),
        (dataFolder / "Notification" / "42" / "welcome.html").string());
    HWND pane = paneWindow();
    EXPECT_TRUE(pane == nullptr || !IsWindowVisible(pane)) << "the pane is gone";

    // The program goes on: its main window is up and takes a stroke.
    HWND frameWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
    programX11::settleProgram(10);
    const POINT centre = programX11::clientCentreOnScreen(frameWindow);
    const programX11::WindowPixels before = programX11::storedPixelsOf(frameWindow);
    programX11::dragAlongRow(centre.y, centre.x - 80, centre.x + 80);
    programX11::settleProgram(10);
    const programX11::WindowPixels after = programX11::storedPixelsOf(frameWindow);
    RECT frame{};
    GetWindowRect(frameWindow, &frame);
    EXPECT_TRUE(programX11::changedNear(before, after, frame, centre, 3)) << "the stroke shows";

    // Meanwhile the run's check found notification 43 and installed it for
    // the next start, which counts it as unseen.
    TpNotificationInfo::instance()->waitForCheck();
    TpNotificationDownloadController::instance()->wait();
    EXPECT_EQ(TpNotificationInfo::instance()->id(), 43);
    EXPECT_EQ(fileText(dataFolder / "Notification" / "43" / "spring.html"), "<p>spring</p>");
    EXPECT_EQ(utf8(TpNotificationInfo::instance()->link()),
              (dataFolder / "Notification" / "43" / "spring.html").string());

    // The notification command, from the lagoon's notification button,
    // opens the pane again, now on the page installed since.
    TpSketchLagoon* lagoon = programLagoon();
    ASSERT_NE(lagoon, nullptr);
    lagoon->setNotificationAvailable(true);
    programX11::settleProgram(10);
    const POINT button = lagoonPoint(16, 16);
    const std::vector<uint32_t> firstShot = gNotificationRun.shot;
    gNotificationRun = ModalRun();
    const UINT_PTR again = SetTimer(nullptr, 0, 40, &onPaneTimer);
    programX11::clickScreenPoint(button.x, button.y);
    ASSERT_TRUE(programX11::settleProgramUntil([] { return gNotificationRun.clicked; }, 60.0));
    programX11::settleProgram(10);
    KillTimer(nullptr, again);
    EXPECT_EQ(getNotificationPane()->lastResult(), 1);
    EXPECT_TRUE(gNotificationRun.shot == firstShot) << "the same frame as at start-up";
    EXPECT_EQ(
        utf8(getPaneManager()->pane<TpNotificationPane>(TpPaneMgr::NotificationPane)->loadedUrl()),
        (dataFolder / "Notification" / "43" / "spring.html").string());
    program.stop();
    setNotificationLanguageManager(nullptr);
    TpWinWeb::instance()->readLinkSettings(ktString::IString(u"/nonexistent-folder"));
}

TEST(NotificationX11Session, BlockedNotificationsShowNothingAndAskNothing) {
    if (!std::getenv("NOTIFICATION_SESSION"))
        GTEST_SKIP() << "only as the session of the notification test";
    setenv("KLV_BLOCK_NOTIFICATION", "", 1);
    plat::test::LocalHttpServer server;
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qnotifyblock"));
    gNotificationRun = ModalRun();
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onPaneTimer);
    ASSERT_NO_FATAL_FAILURE(program.launch([&] {
        storeActiveNotification(fs::path(utf8(TpVersionManager::instance()->dataFolder())),
                                server.url("/"));
    }));
    HWND frameWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
    programX11::settleProgram(30);
    KillTimer(nullptr, timer);
    EXPECT_EQ(gNotificationRun.shownTicks, 0);
    EXPECT_EQ(paneWindow(), nullptr);
    // Where the pane would lie, centred on the main window, the screen
    // shows no title bar of it.
    RECT frame{};
    GetWindowRect(frameWindow, &frame);
    const int left = frame.left + (frame.right - frame.left - kNotificationW) / 2;
    const int top = std::max(0, frame.top + (frame.bottom - frame.top - kNotificationH) / 2);
    const RECT titleRow{left + kBand, top + kBand + 10, left + kNotificationW - kBand,
                        top + kBand + 11};
    const programX11::WindowPixels shown = programX11::screenPixelsOver(titleRow);
    const std::vector<uint32_t> want = notificationExpectedPane();
    int titlePixels = 0;
    for (int x = 0; x < shown.width; ++x)
        titlePixels +=
            (shown.at(x, 0) & 0xFFFFFF) == want[size_t(kBand + 10) * kNotificationW + kBand + x];
    EXPECT_LT(titlePixels, shown.width / 2);
    program.stop();
    EXPECT_TRUE(server.requests().empty());
    unsetenv("KLV_BLOCK_NOTIFICATION");
    TpWinWeb::instance()->readLinkSettings(ktString::IString(u"/nonexistent-folder"));
}

TEST(NotificationX11, AnActiveNotificationOpensAtStartMovesByItsTitleAndClosesByItsButton) {
    programX11::expectSessionPasses(
        "NotificationX11Session."
        "AnActiveNotificationOpensAtStartMovesByItsTitleAndClosesByItsButton",
        "NOTIFICATION_SESSION");
}

TEST(NotificationX11, BlockedNotificationsShowNothingAndAskNothing) {
    programX11::expectSessionPasses(
        "NotificationX11Session.BlockedNotificationsShowNothingAndAskNothing",
        "NOTIFICATION_SESSION");
}
