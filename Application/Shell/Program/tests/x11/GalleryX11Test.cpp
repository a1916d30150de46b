// The gallery in the running program, with a folder-backed cloud service
// put in place of the platform's (none) by KLV_TEST_GALLERY_FOLDER. File >
// Open (Ctrl+O) shows the gallery instead of the system dialog: its
// frame, strips and buttons are the program's art, the folder's three
// pictures show as framed thumbnails newest first, and OK is disabled
// until a work is chosen. A real click on a work selects it (blue frame,
// its name in the details strip, OK enabled); OK opens it on the canvas.
// File > Save As shows the save panel; a typed name and Save write the
// picture into the folder with the default format's extension, and the
// next opening shows the new work first. With twenty works (four lines,
// more than the grid shows) wheel notches scroll the grid to the last
// line; a chosen work's Delete, confirmed, takes it from the folder and
// the grid; "Go to Local Browser" hands the open to the system dialog,
// whose answer opens on the canvas.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Online/TpGalleryWindow.h"
#include "Application/Online/TpGalleryWindowController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kGalleryW = TpGalleryWindow::kWidth, kGalleryH = TpGalleryWindow::kHeight;
// From the window's top left: the centre of grid cell i of the first row,
// the OK and Cancel buttons' centres, a point of the title bar clear of its
// text and the details strip's name row.
POINT cellCentre(int i) {
    return POINT{92 + 154 * i, 168};
}
constexpr POINT kOk{737, 569};
constexpr POINT kCancel{622, 569};
constexpr POINT kTitle{100, 20};
constexpr int kNameTop = 45, kNameBottom = 59;

struct Colour {
    int r, g, b;
    uint32_t rgb() const { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
};
constexpr Colour kGalleryBlue{40, 60, 220}, kGreen{30, 200, 60}, kRed{220, 30, 30};

// A 24-bit BMP of one colour.
void writeBmp(const fs::path& path, int w, int h, Colour c) {
    const int row = (w * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + uint32_t(row) * h;
    std::vector<uint8_t> b(size, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &b[54 + size_t(y) * row + size_t(x) * 3];
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

HWND galleryWindow() {
    TpPane* pane = getPaneManager()->paneAt(TpPaneMgr::GalleryWindow);
    auto* native = pane ? dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()) : nullptr;
    return native ? native->hwnd() : nullptr;
}

// A pixel of the art picture (top-left origin) as 0xRRGGBB.
uint32_t artPixel(const char16_t* name, int x, int yFromTop) {
    ilImageRef art = ktResourceManager::instance()->loadImage(name);
    if (!art)
        return 0xFFFFFFFFu;
    std::vector<uint8_t> rgba(size_t(art->getWidth()) * art->getHeight() * 4);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    (void)art->readRegion(0, 0, 0, art->getWidth(), art->getHeight(), 1, rgba.data(), 0, 0, 0,
                          art->getWidth(), art->getHeight(), 1, &layout);
    const int y = art->getHeight() - 1 - yFromTop;
    const uint8_t* p = &rgba[(size_t(y) * art->getWidth() + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

// What the timer saw and did while the gallery ran modally.
struct GalleryRun {
    enum Step { Open, Save, Reopen } step = Open;
    int ticks = 0;
    int shownTicks = 0;
    bool done = false;
    std::vector<uint32_t> first; // the picture before anything was chosen
    std::vector<uint32_t> chosen; // after the click on a work
    int width = 0, height = 0;
    std::string keepAs;
};
GalleryRun gGalleryRun;

uint32_t at(const std::vector<uint32_t>& shot, POINT p) {
    return shot.empty() ? 0 : shot[size_t(p.y) * kGalleryW + p.x] & 0xFFFFFF;
}

bool gallerySnapshot(HWND window, std::vector<uint32_t>& out) {
    int w = 0, h = 0;
    return platSnapshotWindow(window, &out, &w, &h) && w == kGalleryW && h == kGalleryH;
}

// The gallery as the user sees it: shown, and where the program holds it.
// A window manager maps and places it in its own time; a pointer or key
// given before would go to whatever lay there.
bool galleryShownWhereHeld(HWND window) {
    return window && IsWindowVisible(window) && programX11::shownWhereHeld(window);
}

void click(const RECT& frame, POINT p) {
    platX11FakeMotion(frame.left + p.x, frame.top + p.y);
    platX11FakeButton(1, true);
    platX11FakeButton(1, false);
}

// Runs inside the gallery's modal loop. Each step waits for the window to
// show the state it needs, then acts with the real pointer and keyboard.
// A run that never ends is cancelled, failing the test, so that the
// session does not hang.
void onGalleryTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++gGalleryRun.ticks;
    HWND window = galleryWindow();
    if (gGalleryRun.ticks > 600) {
        if (window && IsWindowVisible(window))
            TpGalleryWindowController::instance()->endModal(0);
        return;
    }
    if (!galleryShownWhereHeld(window) || gGalleryRun.done)
        return;
    const int tick = ++gGalleryRun.shownTicks;
    RECT frame{};
    GetWindowRect(window, &frame);
    std::vector<uint32_t> shot;
    if (!gallerySnapshot(window, shot))
        return;
    if (gGalleryRun.step == GalleryRun::Open) {
        if (gGalleryRun.first.empty()) {
            // The three thumbnails have arrived: the grid shows the newest.
            if (at(shot, cellCentre(0)) != kGalleryBlue.rgb() ||
                at(shot, cellCentre(2)) != kRed.rgb())
                return;
            gGalleryRun.first = shot;
            if (!gGalleryRun.keepAs.empty())
                (void)platSnapshotWindowToPng(window, gGalleryRun.keepAs);
            click(frame, cellCentre(0));
            return;
        }
        if (gGalleryRun.chosen.empty()) {
            if (at(shot, kOk) == at(gGalleryRun.first, kOk))
                return; // OK not enabled yet
            gGalleryRun.chosen = shot;
            if (!gGalleryRun.keepAs.empty())
                (void)platSnapshotWindowToPng(window, gGalleryRun.keepAs + ".chosen.png");
            click(frame, kOk);
            gGalleryRun.done = true;
        }
        return;
    }
    if (gGalleryRun.step == GalleryRun::Save) {
        // The editor holds the proposed name, all of it selected: typing
        // replaces it.
        if (tick == 10) {
            gGalleryRun.first = shot;
            for (UINT key : {'H', 'A', 'R', 'B', 'O', 'U', 'R'})
                programX11::tapKey(key);
        } else if (tick == 25) {
            click(frame, kOk);
            gGalleryRun.done = true;
        }
        return;
    }
    // Reopen: the saved work is the newest, the three others follow it.
    if (at(shot, cellCentre(3)) != kRed.rgb())
        return;
    gGalleryRun.first = shot;
    click(frame, kCancel);
    gGalleryRun.done = true;
}

void runGallery(GalleryRun::Step step, std::initializer_list<UINT> chord) {
    const std::string keep = gGalleryRun.keepAs;
    gGalleryRun = GalleryRun();
    gGalleryRun.step = step;
    gGalleryRun.keepAs = keep;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onGalleryTimer);
    programX11::pressChord(chord);
    programX11::settleProgramUntil([] { return gGalleryRun.done; }, 30.0);
    programX11::settleProgram(10);
    KillTimer(nullptr, timer);
}

} // namespace

TEST(GalleryX11Session, OpenShowsTheWorksOpensOneAndSaveAddsAWork) {
    if (!std::getenv("GALLERY_SESSION"))
        GTEST_SKIP() << "only as the session of the gallery test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qgallery"));
    const fs::path vault = fs::path(program.folder()) / "vault";
    fs::create_directories(vault);
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        int w, h;
        Colour c;
        int age;
    } works[] = {{"blue.bmp", 300, 300, kGalleryBlue, 100},
                 {"green.bmp", 200, 400, kGreen, 200},
                 {"red.bmp", 400, 300, kRed, 300}};
    for (const auto& w : works) {
        writeBmp(vault / w.name, w.w, w.h, w.c);
        fs::last_write_time(vault / w.name, now - std::chrono::seconds(w.age));
    }
    setenv("KLV_TEST_GALLERY_FOLDER", vault.c_str(), 1);
    gGalleryRun.keepAs = program.folder() + "/gallery.png";
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        programX11::settleProgram(10);

        runGallery(GalleryRun::Open, {VK_CONTROL, 'O'});
        ASSERT_TRUE(gGalleryRun.done) << "the gallery never showed the works";
        const std::vector<uint32_t>& shown = gGalleryRun.first;
        // The works, newest first, framed in the normal look; the grid's
        // background around them.
        EXPECT_EQ(at(shown, cellCentre(1)), kGreen.rgb());
        EXPECT_EQ(at(shown, POINT{16 + 9, 168}), 0xD8D8D8u) << "the normal frame";
        EXPECT_EQ(at(shown, POINT{92 + 154 * 4, 168}), 0xF6F6F6u) << "no fourth work";
        // The window's art: bands, title bar, bottom strip, Cancel, and OK
        // disabled until a work is chosen.
        EXPECT_EQ(at(shown, POINT{4, 300}), artPixel(u"gallery_border_left.png", 4, 300));
        EXPECT_EQ(at(shown, POINT{400, 2}), artPixel(u"gallery_border_top.png", 385, 2));
        EXPECT_EQ(at(shown, kTitle), artPixel(u"gallery_title_bg.png", 85, 5));
        EXPECT_EQ(at(shown, POINT{300, 540}), artPixel(u"gallery_bottom_bg.png", 285, 10));
        EXPECT_EQ(at(shown, POINT{kCancel.x - 40, kCancel.y - 13}),
                  artPixel(u"gallery_cancel_normal.png", 7, 3));
        EXPECT_EQ(at(shown, POINT{kOk.x - 40, kOk.y - 13}),
                  artPixel(u"gallery_ok_disabled.png", 7, 3));
        // Chosen: the selected frame, the work's name in the details strip
        // and OK enabled.
        const std::vector<uint32_t>& chosen = gGalleryRun.chosen;
        EXPECT_EQ(at(chosen, POINT{16 + 3, 168}), 0x3F78C4u) << "the selected frame";
        EXPECT_EQ(at(chosen, POINT{kOk.x - 40, kOk.y - 13}),
                  artPixel(u"gallery_ok_normal.png", 7, 3));
        int ink = 0;
        for (int y = kNameTop; y <= kNameBottom; ++y)
            for (int x = 300; x < 520; ++x)
            {
                const uint32_t px = chosen[size_t(y) * kGalleryW + x];
                ink += int((px >> 16 & 0xFF) + (px >> 8 & 0xFF) + (px & 0xFF)) < 3 * 110;
            }
        EXPECT_GT(ink, 20) << "the work's name in the details strip";
        // OK opened the work.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                TpSketchDocument* doc = controller.document();
                return doc && doc->path().string() == ktString::IString((vault / "blue.bmp").c_str(),
                                                                      ktString::UTF8);
            },
            10.0));
        programX11::settleProgram(10);
        const POINT centre = programX11::clientCentreOnScreen(frameWindow);
        const programX11::WindowPixels canvas =
            programX11::screenPixelsOver(RECT{centre.x - 2, centre.y - 2, centre.x + 3, centre.y + 3});
        EXPECT_EQ(canvas.at(2, 2) & 0xFFFFFF, kGalleryBlue.rgb()) << "the work on the canvas";

        // Save As: the save panel; the typed name gets the default format's
        // extension and the picture lands in the folder.
        runGallery(GalleryRun::Save, {VK_CONTROL, VK_SHIFT, 'S'});
        EXPECT_TRUE(gGalleryRun.done) << "the save panel never showed";
        EXPECT_EQ(at(gGalleryRun.first, POINT{kOk.x - 40, kOk.y - 13}),
                  artPixel(u"gallery_ok_normal.png", 7, 3))
            << "Save is enabled with the proposed name";
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return fs::exists(vault / "harbour.tif"); }, 10.0))
            << "the typed name saved into the folder";

        // The next opening shows the new work first.
        runGallery(GalleryRun::Reopen, {VK_CONTROL, 'O'});
        EXPECT_TRUE(gGalleryRun.done) << "the saved work never showed";
        EXPECT_EQ(at(gGalleryRun.first, cellCentre(0)), kGalleryBlue.rgb()) << "the saved picture";
        EXPECT_EQ(at(gGalleryRun.first, cellCentre(1)), kGalleryBlue.rgb());
        programX11::keepSnapshotOnFailure(frameWindow, program.folder(), "gallery");
    }
    program.stop();
    unsetenv("KLV_TEST_GALLERY_FOLDER");
}

namespace {

constexpr int kManyWorks = 20;

// Work i of the many: its own colour, the newest first.
Colour manyColour(int i) {
    return Colour{30 + 10 * i, 220 - 9 * i, 90 + (i * 37) % 120};
}

TpGalleryWindow* galleryPane() {
    TpPane* pane = getPaneManager()->paneAt(TpPaneMgr::GalleryWindow);
    return dynamic_cast<TpGalleryWindow*>(pane);
}

// An item's centre, from the window's top left.
POINT itemCentre(TpGalleryWindow* pane, ktUI::WindowLayoutItem* item) {
    ktUI::Rectangle r;
    if (!pane || !item || !findItemRect(pane, item, r))
        return POINT{-1, -1};
    return POINT{int(r.x() + r.width() / 2), kGalleryH - int(r.y() + r.height() / 2)};
}

// Pixels of one colour in the works grid (between the details strip and
// the bottom panel), and the centre of their box.
int worksPixels(const std::vector<uint32_t>& shot, Colour c, POINT* centre = nullptr) {
    int n = 0, x0 = kGalleryW, x1 = -1, y0 = kGalleryH, y1 = -1;
    for (int y = 80; y < 520; ++y)
        for (int x = 0; x < kGalleryW; ++x)
            if ((shot[size_t(y) * kGalleryW + x] & 0xFFFFFFu) == c.rgb()) {
                ++n;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (centre && n)
        *centre = POINT{(x0 + x1) / 2, (y0 + y1) / 2};
    return n;
}

struct ManyRun {
    enum Stage { Shown, Wheeled, Scrolled, Chosen, Deleted, Local, Done } stage = Shown;
    int ticks = 0;
    int wait = 0;
    std::vector<uint32_t> first, wheeled, scrolled, deleted;
    POINT last{-1, -1};
    std::string keepAs;
};
ManyRun gMany;

void onManyTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++gMany.ticks;
    HWND window = galleryWindow();
    TpGalleryWindow* pane = galleryPane();
    if (gMany.ticks > 900) {
        if (window && IsWindowVisible(window))
            TpGalleryWindowController::instance()->endModal(0);
        return;
    }
    if (!galleryShownWhereHeld(window) || !pane || gMany.stage == ManyRun::Done)
        return;
    if (gMany.wait > 0) {
        --gMany.wait;
        return;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    std::vector<uint32_t> shot;
    if (!gallerySnapshot(window, shot))
        return;
    const Colour newest = manyColour(0), last = manyColour(kManyWorks - 1);
    switch (gMany.stage) {
    case ManyRun::Shown:
        // Every thumbnail of the first lines has come; the last line is
        // out of sight below the grid.
        if (at(shot, cellCentre(0)) != newest.rgb() || at(shot, cellCentre(4)) != manyColour(4).rgb())
            return;
        gMany.first = shot;
        platX11FakeMotion(frame.left + cellCentre(2).x, frame.top + cellCentre(2).y);
        (void)platX11FakeWheel(-1);
        gMany.stage = ManyRun::Wheeled;
        gMany.wait = 5;
        return;
    case ManyRun::Wheeled:
        if (worksPixels(shot, newest) == worksPixels(gMany.first, newest))
            return; // not moved yet
        gMany.wheeled = shot;
        (void)platX11FakeWheel(-8);
        gMany.stage = ManyRun::Scrolled;
        gMany.wait = 5;
        return;
    case ManyRun::Scrolled: {
        POINT centre{};
        if (worksPixels(shot, last, &centre) < 8000 || worksPixels(shot, newest) != 0) {
            // Not at the bottom yet: more notches now and then.
            if (gMany.ticks % 10 == 0)
                (void)platX11FakeWheel(-2);
            return;
        }
        gMany.scrolled = shot;
        gMany.last = centre;
        click(frame, centre);
        gMany.stage = ManyRun::Chosen;
        return;
    }
    case ManyRun::Chosen: {
        if (!pane->selected())
            return;
        const POINT del = itemCentre(pane, pane->deleteButton());
        click(frame, del);
        gMany.stage = ManyRun::Deleted;
        gMany.wait = 5;
        return;
    }
    case ManyRun::Deleted:
        if (worksPixels(shot, last) != 0)
            return;
        gMany.deleted = shot;
        click(frame, itemCentre(pane, pane->goToLocalButton()));
        gMany.stage = ManyRun::Local;
        return;
    case ManyRun::Local:
    case ManyRun::Done:
        return;
    }
}

} // namespace

TEST(GalleryX11Session, TheGridScrollsDeletesAndHandsOverToTheLocalBrowser) {
    if (!std::getenv("GALLERY_MANY_SESSION"))
        GTEST_SKIP() << "only as the session of the gallery's many-works test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qgallerymany"));
    const fs::path vault = fs::path(program.folder()) / "vault";
    const fs::path local = fs::path(program.folder()) / "local";
    fs::create_directories(vault);
    fs::create_directories(local);
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < kManyWorks; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "w%02d.bmp", i);
        writeBmp(vault / name, 160, 120, manyColour(i));
        fs::last_write_time(vault / name, now - std::chrono::seconds(100 + 10 * i));
    }
    const Colour kOutside{120, 40, 160};
    writeBmp(local / "outside.bmp", 200, 200, kOutside);
    setenv("KLV_TEST_GALLERY_FOLDER", vault.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        programX11::settleProgram(10);
        platSetAutoAnswerRulesText("messagebox \"Are you sure*\" ok\n");
        platSetFileDialogRulesText("openfile * " + (local / "outside.bmp").string() + "\n");
        platClearFileDialogLog();

        gMany = ManyRun();
        const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onManyTimer);
        programX11::pressChord({VK_CONTROL, 'O'});
        programX11::settleProgramUntil(
            [&] {
                TpSketchDocument* doc = controller.document();
                return gMany.stage == ManyRun::Local && doc &&
                       doc->path().string() ==
                           ktString::IString((local / "outside.bmp").c_str(), ktString::UTF8);
            },
            60.0);
        programX11::settleProgram(10);
        KillTimer(nullptr, timer);

        // Scrolling: one notch moves the grid, more bring the last line
        // into sight and the first out of it.
        ASSERT_FALSE(gMany.first.empty()) << "the gallery never showed the works";
        EXPECT_EQ(worksPixels(gMany.first, manyColour(kManyWorks - 1)), 0)
            << "the last line starts out of sight";
        ASSERT_FALSE(gMany.wheeled.empty()) << "a wheel notch never moved the grid";
        EXPECT_LT(worksPixels(gMany.wheeled, manyColour(0)), worksPixels(gMany.first, manyColour(0)));
        ASSERT_FALSE(gMany.scrolled.empty()) << "the wheel never reached the last line";
        EXPECT_GT(worksPixels(gMany.scrolled, manyColour(kManyWorks - 1)), 8000);
        EXPECT_EQ(worksPixels(gMany.scrolled, manyColour(0)), 0);
        // Delete, confirmed: the work leaves the grid and the folder.
        ASSERT_FALSE(gMany.deleted.empty()) << "Delete never took the work away";
        EXPECT_FALSE(fs::exists(vault / "w19.bmp"));
        EXPECT_TRUE(fs::exists(vault / "w18.bmp"));
        EXPECT_GT(worksPixels(gMany.deleted, manyColour(kManyWorks - 2)), 8000)
            << "the others stay";
        // Go to Local Browser: the system dialog answered, its file opened.
        EXPECT_EQ(gMany.stage, ManyRun::Local);
        EXPECT_FALSE(IsWindowVisible(galleryWindow()));
        const std::vector<std::string> log = platFileDialogLog();
        ASSERT_FALSE(log.empty()) << "no system open dialog";
        EXPECT_NE(log.back().find("open file dialog"), std::string::npos) << log.back();
        const POINT centre = programX11::clientCentreOnScreen(frameWindow);
        const programX11::WindowPixels canvas = programX11::screenPixelsOver(
            RECT{centre.x - 2, centre.y - 2, centre.x + 3, centre.y + 3});
        EXPECT_EQ(canvas.at(2, 2) & 0xFFFFFF, kOutside.rgb()) << "the local file on the canvas";
        programX11::keepSnapshotOnFailure(frameWindow, program.folder(), "gallery-many");
        platSetAutoAnswerRulesText("");
        platSetFileDialogRulesText("");
    }
    program.stop();
    unsetenv("KLV_TEST_GALLERY_FOLDER");
}

TEST(GalleryX11, TheGridScrollsDeletesAndHandsOverToTheLocalBrowser) {
    programX11::expectSessionPasses(
        "GalleryX11Session.TheGridScrollsDeletesAndHandsOverToTheLocalBrowser",
        "GALLERY_MANY_SESSION");
}

TEST(GalleryX11, OpenShowsTheWorksOpensOneAndSaveAddsAWork) {
    programX11::expectSessionPasses("GalleryX11Session.OpenShowsTheWorksOpensOneAndSaveAddsAWork",
                                    "GALLERY_SESSION");
}

namespace {

// What the timer saw and did while the gallery ran for its keys.
struct GalleryKeysRun {
    bool enter = false; // false: Escape
    int ticks = 0;
    bool shown = false;
    bool chosen = false;
    bool keyTapped = false;
    std::vector<uint32_t> first;
};
GalleryKeysRun gGalleryKeys;

void onGalleryKeysTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++gGalleryKeys.ticks;
    HWND window = galleryWindow();
    if (gGalleryKeys.ticks > 600) {
        if (window && IsWindowVisible(window))
            TpGalleryWindowController::instance()->endModal(0);
        return;
    }
    if (!galleryShownWhereHeld(window) || gGalleryKeys.keyTapped)
        return;
    std::vector<uint32_t> shot;
    if (!gallerySnapshot(window, shot))
        return;
    RECT frame{};
    GetWindowRect(window, &frame);
    if (!gGalleryKeys.shown) {
        if (at(shot, cellCentre(0)) != kGalleryBlue.rgb())
            return;
        gGalleryKeys.shown = true;
        gGalleryKeys.first = shot;
        if (gGalleryKeys.enter) {
            click(frame, cellCentre(0));
            return;
        }
    }
    if (gGalleryKeys.enter && !gGalleryKeys.chosen) {
        if (at(shot, kOk) == at(gGalleryKeys.first, kOk))
            return; // OK not enabled yet
        gGalleryKeys.chosen = true;
    }
    gGalleryKeys.keyTapped = true;
    programX11::tapKey(gGalleryKeys.enter ? VK_RETURN : VK_ESCAPE);
}

// Runs the gallery of Ctrl+O to its key; true when it closed after it.
bool runGalleryToItsKey(bool enter) {
    gGalleryKeys = GalleryKeysRun();
    gGalleryKeys.enter = enter;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onGalleryKeysTimer);
    programX11::pressChord({VK_CONTROL, 'O'});
    const bool closed = programX11::settleProgramUntil(
        [] {
            HWND window = galleryWindow();
            return gGalleryKeys.keyTapped && !(window && IsWindowVisible(window));
        },
        30.0);
    KillTimer(nullptr, timer);
    return closed && gGalleryKeys.ticks <= 600;
}

} // namespace

// The gallery answers the keyboard as a dialog does: Escape closes it and
// opens nothing; with a work chosen Enter opens it, as OK does.
TEST(GalleryX11Session, EscapeCancelsAndEnterOpens) {
    if (!std::getenv("GALLERY_KEYS_SESSION"))
        GTEST_SKIP() << "only as the session of the gallery keys test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qgallerykeys"));
    const fs::path vault = fs::path(program.folder()) / "vault";
    fs::create_directories(vault);
    writeBmp(vault / "blue.bmp", 300, 300, kGalleryBlue);
    setenv("KLV_TEST_GALLERY_FOLDER", vault.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        programX11::settleProgram(10);
        const ktString::IString blue((vault / "blue.bmp").c_str(), ktString::UTF8);
        auto opened = [&] {
            TpSketchDocument* doc = controller.document();
            return doc && doc->path().string() == blue;
        };

        EXPECT_TRUE(runGalleryToItsKey(false)) << "Escape left the gallery open";
        EXPECT_TRUE(gGalleryKeys.shown);
        programX11::settleProgram(10);
        EXPECT_FALSE(opened()) << "Escape opened a work";

        EXPECT_TRUE(runGalleryToItsKey(true)) << "Enter left the gallery open";
        EXPECT_TRUE(gGalleryKeys.chosen);
        EXPECT_TRUE(programX11::settleProgramUntil(opened, 10.0)) << "Enter opened nothing";
    }
    program.stop();
}

TEST(GalleryX11, EscapeCancelsAndEnterOpens) {
    programX11::expectSessionPasses("GalleryX11Session.EscapeCancelsAndEnterOpens",
                                    "GALLERY_KEYS_SESSION");
}
