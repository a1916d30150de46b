/*
 * Runs the application's main frame: it builds the menu bar, paints the document centred at 100 %
 * wherever the canvas child leaves the frame uncovered, and routes menu commands and private
 * application messages. Painting goes through an off-screen 32-bit display that is remade for each
 * size and refreshed one update area at a time. Menu items are greyed and ticked from tables of
 * hooks when a menu opens, and onCommand sends a chosen id to an action, a menu command, the
 * window controller or a hook. Closing asks about unsaved changes first, and destroying the window
 * ends the message loop.
 */
#include "Application/Document/Win32/TpWin32SketchWindow.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/TpRedoAction.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Shell/Win32/TpWinHotkeyHandler.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using ktString::IString;
namespace ids = TpSketchMenuIds;

namespace {

constexpr char16_t kWindowClass[] = u"com.tamro.TpWin32SketchWindowQuillmereNuvexEdition1";
constexpr char16_t kTitle[] = u"Verniq Quillmere Nuvex Edition";
constexpr uint32_t kBackground = 0xFF808080; // opaque grey, blue first
/// The longest path a hand-over carries, in UTF-16 units with its NUL.
constexpr size_t kHandOverPathUnits = 261;

// Premultiplied source over an opaque destination.
uint32_t over(uint32_t s, uint32_t d) {
    // Each colour channel becomes s + d * (255 - a) / 255, where adding 127 rounds to the nearest
    // value. With alpha 128 and a channel of 64 over white, 64 + (255 * 127 + 127) / 255 gives
    // 191. The clamp to 255 matters for a source whose channel is larger than its alpha allows;
    // without it the sum would spill into the next channel.
    uint32_t a = s >> 24;
    if (a == 255)
        return s;
    if (a == 0)
        return d;
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        uint32_t v = sc + (dc * (255 - a) + 127) / 255;
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

// Frees a hand-over block when the scope ends, whatever way it ends.
struct BlockOwner {
    HGLOBAL block;
    // Both hand-over messages pass ownership of the block to this window, and their handlers have
    // several early returns; the destructor frees the block on each of them.
    ~BlockOwner() {
        if (block)
            GlobalFree(block);
    }
};

// Takes a raw pointer to a freshly made action; the callers here neither keep nor delete it
// afterwards.
void perform(ktAction* action) {
    ktActionManager::instance().perform(action, true);
}

// The position of the popup holding the command in the menu bar, -1 when
// none.
int popupHolding(HMENU bar, UINT command) {
    // Finding a popup by a command it holds, not by a fixed position, keeps working after popups
    // are removed or inserted. GetMenuState answers -1 for a command the popup lacks, and
    // GetSubMenu gives null for a plain item. A count of -1 for a bad menu handle skips the loop.
    const int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        HMENU popup = GetSubMenu(bar, i);
        if (popup && GetMenuState(popup, command, MF_BYCOMMAND) != static_cast<UINT>(-1))
            return i;
    }
    return -1;
}

// MF_BYCOMMAND also searches the popups below, so callers can pass the whole bar. An id that is
// not in the menu changes nothing, and the result is dropped.
void check(HMENU menu, UINT command, bool on) {
    (void)CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void enable(HMENU menu, UINT command, bool on) {
    (void)EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Whether the current layer is a text layer with its text: what Edit Text
// Layer edits.
bool isCurrentLayerText() {
    PaintManager& paint = thePaintManager();
    // The flags are looked up by handle, so the current position is turned into a handle first. A
    // negative handle ends the test before the flags or the text object are asked for.
    const int32_t position = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    const int32_t handle = paint.getLayerHandle(position, PaintManager::kCurrent);
    constexpr uint32_t kTextLayerFlag = 0x4;
    return handle >= 0 &&
           (paint.getLayerFlags(handle, PaintManager::kCurrent) & kTextLayerFlag) != 0 &&
           paint.getLayerTextObj(PaintManager::kCurrent) != nullptr;
}

bool isHotkeyCommand(int32_t id) {
    return std::find(std::begin(ids::kHotkeyCommands), std::end(ids::kHotkeyCommands), id) !=
           std::end(ids::kHotkeyCommands);
}

} // namespace

// One table for the whole program, made on the first call. Other subsystems fill it through the
// reference, and a hook nobody has filled is null, so the users below test a hook before they call
// it.
TpSketchWindowHooks& sketchWindowHooks() {
    static TpSketchWindowHooks table;
    return table;
}

const char16_t* TpWin32SketchWindow::className() {
    return kWindowClass;
}

TpWin32SketchWindow::TpWin32SketchWindow() = default;

// In the destructor's body this object's overrides still run, so destroying the window here goes
// through onDestroy below. IsWindow skips a handle whose window is already gone.
TpWin32SketchWindow::~TpWin32SketchWindow() {
    display_.reset();
    if (hwnd_ && IsWindow(hwnd_))
        DestroyWindow(hwnd_);
}

// Returns null when the menu resource cannot be loaded. Otherwise the caller owns the bar until a
// window takes it. The environment is read once, here, so changing it later has no effect on these
// items.
HMENU TpWin32SketchWindow::buildMenu() {
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    HMENU bar = resources ? resources->loadMenu(u"IDR_SKETCH_MENU") : nullptr;
    if (!bar)
        return nullptr;
    // The recording commands are for those who make test recordings.
    if (!std::getenv("KLV_ACTION")) {
        // DeleteMenu also destroys the popup, and each popup after it moves down by one. If
        // recording stood at 3 and Help at 4, Help is at 3 afterwards, which is why its position
        // is looked up after this step.
        const int recording = popupHolding(bar, ids::kRecord);
        if (recording >= 0)
            (void)DeleteMenu(bar, static_cast<UINT>(recording), MF_BYPOSITION);
    }
    const TpSketchWindowHooks& hooks = sketchWindowHooks();
    // So is the paint core's diagnostic window, last in Help.
    if (std::getenv("KLV_ACTION") && hooks.showPaintCoreInfo) {
        // Help is recognised by the About command it holds. The item count used as a position puts
        // the new item at the end.
        const int help = popupHolding(bar, ids::kAbout);
        if (HMENU popup = help >= 0 ? GetSubMenu(bar, help) : nullptr) {
            const IString item =
                ktResourceManager::instance()->localizedString(IString(u"PaintCore Info"));
            (void)menuInsertItem(popup, static_cast<UINT>(GetMenuItemCount(popup)),
                                 ids::kPaintCoreInfo, item.asWChar());
        }
    }
    if (hooks.isDesignerAvailable && hooks.isDesignerAvailable()) {
        // Before Help, which stays last.
        const int help = popupHolding(bar, ids::kAbout);
        // Inserting at Help's own position pushes Help one place to the right. Without a Help
        // popup, -1 as a position means the end of the bar.
        const UINT at = help >= 0 ? static_cast<UINT>(help) : static_cast<UINT>(-1);
        const IString title =
            ktResourceManager::instance()->localizedString(IString(u"Application"));
        if (HMENU popup = menuInsertSubmenu(title.asWChar(), bar, at)) {
            const IString item = ktResourceManager::instance()->localizedString(
                IString(u"Open copy in Quillmere Designer"));
            (void)menuInsertItem(popup, 0, ids::kOpenInDesigner, item.asWChar());
        }
    }
    return bar;
}

// Registers the class, loads the menu, creates the window, then adds the shortcuts and the recent
// files. The last step finds its menu through hwnd_, so it has to follow the creation. Missing
// shortcuts do not make the build fail. WS_CLIPCHILDREN keeps the frame from drawing over the
// canvas child, and onPaint relies on this to skip the covered pixels.
bool TpWin32SketchWindow::build(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!registerWindowClass(kWindowClass, nullptr, LoadCursorW(nullptr, IDC_ARROW), nullptr,
                             CS_DBLCLKS))
        return false;
    HMENU menu = buildMenu();
    if (!create(kWindowClass, nullptr, menu, RECT{x, y, x + width, y + height},
                WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_APPWINDOW, kTitle)) {
        // No window took the menu over, so it is still ours to destroy.
        if (menu)
            DestroyMenu(menu);
        return false;
    }
    (void)addAccelerators(u"IDR_SKETCH_MENU_ACCEL");
    updateRecentFilesMenu();
    return true;
}

// Drops the old pixels and makes a buffer of the new size. displayBits_ points into display_, so
// both change together. Clearing displayDrawn_ makes the next paint fill the whole buffer before
// it draws any part. A size of zero, as when minimised, leaves no display, and onPaint then draws
// nothing.
void TpWin32SketchWindow::makeDisplay(int32_t width, int32_t height) {
    display_.reset();
    displayBits_ = nullptr;
    displayDrawn_ = false;
    if (width > 0 && height > 0)
        display_ = std::make_unique<ktDrawDib>(32, width, height, &displayBits_);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// The first size came while the window was being made, before it reached
// this object.
void TpWin32SketchWindow::onCreated() {
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    RECT client;
    GetClientRect(hwnd_, &client);
    makeDisplay(client.right, client.bottom);
}

void TpWin32SketchWindow::onSize(int32_t width, int32_t height) {
    makeDisplay(width, height);
}

void TpWin32SketchWindow::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    // While a job works on the document (a save, an open), its layers
    // belong to the job's thread: the display is shown as the last paints
    // left it rather than read from those layers meanwhile (reading them here
    // would also hold the job's progress dialog until the canvas was
    // composited afresh). A display made meanwhile shows the background.
    TpSketchViewController* view = TpSketchViewController::current();
    // The flag has two effects: a display that has been drawn once is shown again untouched, and a
    // fresh one gets its background but no canvas, because the document is skipped further down.
    const bool jobOwnsDocument = view && view->isBusy();
    if (dc && display_ && displayBits_ && (!jobOwnsDocument || !displayDrawn_)) {
        const int32_t w = display_->width(), h = display_->height();
        auto* out = static_cast<uint32_t*>(displayBits_);
        // The first paint fills the entire buffer, not just the update area. Later paints refresh
        // their own area and count on the other pixels holding something valid.
        if (!displayDrawn_)
            std::fill(out, out + static_cast<size_t>(w) * h, kBackground);
        displayDrawn_ = true;
        // Only what this paint can show is made again: the part of the
        // update rectangle the context may draw into (the canvas view, a
        // child, usually covers all of it). Each other pixel of the display
        // keeps what the last paint that reached it drew (the background
        // where the view has always covered it).
        RECT clip{};
        // GetClipBox gives the bounds of what may be drawn once the canvas child is cut out. An
        // empty region turns into an empty rectangle, so nothing is composited for a fully covered
        // frame.
        const int reach = GetClipBox(dc, &clip);
        if (reach == NULLREGION)
            clip = RECT{};
        else if (reach == 0)
            clip = ps.rcPaint; // a context that cannot tell: the whole update rectangle
        // The intersection of the update rectangle, the clip box and the display; the limits 0, w
        // and h keep the later writes inside the buffer.
        const RECT area{std::max({ps.rcPaint.left, clip.left, 0}),
                        std::max({ps.rcPaint.top, clip.top, 0}),
                        std::min({ps.rcPaint.right, clip.right, w}),
                        std::min({ps.rcPaint.bottom, clip.bottom, h})};
        // Rectangles that do not meet can leave right smaller than left. With left 100 and right
        // 0, areaRight becomes 100, a width of nothing instead of -100.
        const int32_t areaLeft = area.left, areaRight = std::max(area.right, area.left);
        // The display's rows run from the bottom.
        const int32_t areaBottom = h - std::max(area.bottom, area.top), areaTop = h - area.top;
        for (int32_t dy = areaBottom; dy < areaTop; ++dy)
            std::fill(out + static_cast<size_t>(dy) * w + areaLeft,
                      out + static_cast<size_t>(dy) * w + areaRight, kBackground);
        TpSketchDocument* document = TpSketchDocumentManager::instance().current();
        if (document && !jobOwnsDocument) {
            // The canvas at 100 %, centred: the part of it under the area.
            int32_t cw = 0, ch = 0;
            document->compositeSize(cw, ch);
            // The margins are negative when the canvas is larger than the window. A canvas 1000
            // wide in a window 800 wide gives left = -100; for a full-width area x0 is then 100
            // and x1 is 900, so the middle 800 columns are shown.
            const int32_t left = (w - cw) / 2, bottom = (h - ch) / 2;
            const int32_t x0 = std::max(areaLeft - left, 0);
            const int32_t x1 = std::min(areaRight - left, cw);
            const int32_t y0 = std::max(areaBottom - bottom, 0);
            const int32_t y1 = std::min(areaTop - bottom, ch);
            // Asked for even when nothing of it shows, as the whole picture
            // was: making it ends the hover dab's proxy.
            const ilImageRef canvas = x0 < x1 && y0 < y1
                                          ? document->compositeImage(x0, y0, x1 - x0, y1 - y0)
                                          : document->compositeImage(0, 0, 0, 0);
            if (canvas) {
                const int32_t pw = x1 - x0;
                std::vector<uint32_t> row(static_cast<size_t>(pw));
                // Canvas rows are also counted from the bottom, so they go into the display
                // without a flip. The partial image counts from its own corner: with y0 at 40,
                // canvas row 42 is read as its row 2. A buffer of one row serves every pass.
                for (int32_t y = y0; y < y1; ++y) {
                    canvas->readRegion(0, y - y0, 0, pw, 1, 1, row.data(), 0, y - y0, 0, pw, 1, 1,
                                       nullptr);
                    // bottom and left may be negative, but y and x0 were clipped against the area,
                    // so bottom + y and left + x0 stay inside the display. With left = -100 and x0
                    // = 100 the row starts at display column 0.
                    uint32_t* d = out + static_cast<size_t>(bottom + y) * w + left + x0;
                    // A transparent canvas shows white paper.
                    for (int32_t x = 0; x < pw; ++x)
                        d[x] = over(row[static_cast<size_t>(x)], 0xFFFFFFFF);
                }
            }
        }
    }
    // Nothing to show for an empty update rectangle.
    if (dc && display_ && displayBits_ && ps.rcPaint.right > ps.rcPaint.left &&
        ps.rcPaint.bottom > ps.rcPaint.top)
        (void)display_->draw(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right,
                             ps.rcPaint.bottom);
    EndPaint(hwnd_, &ps);
}

// A changed menu bar is not redrawn by itself, hence DrawMenuBar. UpdateWindow sends the paint
// directly, so the frame is up to date when this returns.
void TpWin32SketchWindow::refresh() {
    if (!hwnd_)
        return;
    (void)DrawMenuBar(hwnd_);
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
}

// zoom is a factor, with 1.0 for 100 %. Adding 0.5 before the cut rounds to the nearest percent:
// 0.666 gives 67 and 0.333 gives 33. Without a document, or with one that has no path yet, the
// localised "Untitled" stands in for the file name.
void TpWin32SketchWindow::updateTitle(float zoom) {
    if (!hwnd_)
        return;
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    IString name = document && !document->path().isEmpty()
                       ? IString(document->path().fileName())
                       : ktResourceManager::instance()->localizedString(IString(u"Untitled"));
    IString title;
    title.format(u"%S @ %d%% - %S", name.asWChar(), static_cast<int>(zoom * 100.0f + 0.5f), kTitle);
    // Every step of a zoom drag asks; the title is written when it changes.
    char16_t shown[512] = {};
    GetWindowTextW(hwnd_, shown, 512);
    if (std::u16string(shown) != std::u16string(title.asWChar()))
        SetWindowTextW(hwnd_, title.asWChar());
}

// Rebuilds the recent files popup from the controller's list. The popup is found in two steps by
// the commands it holds: the File popup by New, then the popup inside it that has the first recent
// id. If a step finds nothing, the menu stays as it is.
void TpWin32SketchWindow::updateRecentFilesMenu() {
    HMENU bar = hwnd_ ? GetMenu(hwnd_) : nullptr;
    TpSketchWindowController* controller = TpSketchWindowController::current();
    if (!bar || !controller)
        return;
    const int filePopup = popupHolding(bar, ids::kNew);
    HMENU file = filePopup >= 0 ? GetSubMenu(bar, filePopup) : nullptr;
    HMENU recent = nullptr;
    for (int i = 0, n = file ? GetMenuItemCount(file) : 0; i < n && !recent; ++i) {
        HMENU sub = GetSubMenu(file, i);
        if (sub && GetMenuState(sub, ids::kRecentFirst, MF_BYCOMMAND) != static_cast<UINT>(-1))
            recent = sub;
    }
    if (!recent)
        return;
    // The items move up after each deletion, so position 0 is deleted until none is left.
    while (GetMenuItemCount(recent) > 0)
        (void)DeleteMenu(recent, 0, MF_BYPOSITION);
    const std::vector<IString>& files = controller->recentFiles();
    // The placeholder has to carry the first recent id: the search above recognises the popup by
    // it, and without it a later call could not find the popup to fill. It is greyed, so it cannot
    // be chosen.
    if (files.empty()) {
        (void)AppendMenuW(recent, MF_STRING | MF_GRAYED, ids::kRecentFirst, u"(empty)");
        return;
    }
    // Stops at kRecentCount because onCommand accepts that many ids from kRecentFirst. Item i gets
    // the id kRecentFirst + i, and onCommand subtracts again to find the file.
    for (size_t i = 0; i < files.size() && i < size_t(ids::kRecentCount); ++i) {
        IString item;
        // The digit after & is the item's access key. The remainder gives the tenth item (i = 9)
        // the key 0, so that each key is a single digit.
        item.format(u"&%d %S", static_cast<int>(i + 1) % 10, files[i].asWChar());
        (void)AppendMenuW(recent, MF_STRING, ids::kRecentFirst + static_cast<UINT>(i),
                          item.asWChar());
    }
}

// False means the question about unsaved changes was not settled, and the window stays open.
// Without a controller there is nobody to ask and the window closes at once. DestroyWindow runs
// onDestroy before it returns.
bool TpWin32SketchWindow::onClose() {
    TpSketchWindowController* controller = TpSketchWindowController::current();
    if (controller && !controller->askToSaveChanges(nullptr))
        return false;
    DestroyWindow(hwnd_);
    return true;
}

// The release hook runs first, while the window still exists. PostQuitMessage then ends the
// message loop, so destroying this window, by whatever route, ends the program's loop.
void TpWin32SketchWindow::onDestroy() {
    if (sketchWindowHooks().releaseAtExit)
        sketchWindowHooks().releaseAtExit();
    TpWin32Window::onDestroy();
    PostQuitMessage(0);
}

// The wheel reaches the frame when it has the keyboard focus: it scrolls
// the canvas as over the canvas itself.
void TpWin32SketchWindow::onMouseWheel(LPARAM, WPARAM wParam) {
    if (TpSketchViewController* view = TpSketchViewController::current())
        view->wheelTurned(static_cast<int16_t>(HIWORD(wParam)), (wParam & MK_SHIFT) != 0);
}

// Works out each item's state afresh when the menu is about to open. Nothing is remembered between
// calls, so a hook filled later, a new selection or a change of document shows at the next
// opening.
void TpWin32SketchWindow::onInitMenu(HMENU menu) {
    const TpSketchWindowHooks& hooks = sketchWindowHooks();
    // Items whose subsystem has not filled its hook would do nothing: they
    // are greyed until it does.
    const TpMenuCommandHooks& commands = TpSketchMenuCommands::hooks();
    const bool clipboard = actionHooks().selectionTool != nullptr;
    enable(menu, ids::kCut, clipboard);
    enable(menu, ids::kCopy, clipboard);
    enable(menu, ids::kCopyMerged, clipboard);
    enable(menu, ids::kPaste, commands.requestPaste != nullptr);
    enable(menu, ids::kSelectAll, commands.selectAll != nullptr);
    // Items that would do nothing in the present state are greyed too: a
    // neighbour of an untitled picture, a crop without a selection, a redo
    // with nothing undone, the text editor without a text layer.
    enable(menu, ids::kCropToSelection,
           commands.cropToSelection != nullptr && commands.hasSelectionToCrop != nullptr &&
               commands.hasSelectionToCrop());
    // Next and previous start from the open file's place on disk, so they need a document that has
    // a path.
    const TpSketchDocument* open = TpSketchDocumentManager::instance().current();
    const bool named = open && !open->path().isEmpty();
    enable(menu, ids::kOpenNext, named);
    enable(menu, ids::kOpenPrevious, named);
    ktUndo::Manager* undo = ktUndo::Manager::instance();
    enable(menu, ids::kRedo, undo && undo->canRedo());
    enable(menu, ids::kEditTextLayer, isCurrentLayerText());
    // The tool manager is asked for the crop tool only after exists() has confirmed that there is
    // one.
    enable(menu, ids::kCrop,
           commands.setCurrentTool != nullptr && TpSketchToolManager::exists() &&
               TpSketchToolManager::instance().findTool(TpSketchMenuCommands::kCropTool));
    enable(menu, ids::kAddImage, commands.showAddImage != nullptr);
    enable(menu, ids::kCanvasSize, commands.showCanvasSize != nullptr);
    enable(menu, ids::kImageSize, commands.showImageSize != nullptr);
    for (int32_t adjustment : {ids::kBrightnessContrast, ids::kHueSaturation, ids::kColorBalance})
        enable(menu, UINT(adjustment), commands.showAdjustment != nullptr);
    enable(menu, ids::kPreferences, hooks.showPreferences != nullptr);
    enable(menu, ids::kStylusResponsiveness, hooks.showPenPressure != nullptr);
    enable(menu, ids::kSteadyStrokeSettings, hooks.showSteadyStroke != nullptr);
    enable(menu, ids::kColorPuck, hooks.toggleColorPuck != nullptr);
    enable(menu, ids::kBrushPuck, hooks.toggleBrushPuck != nullptr);
    enable(menu, ids::kBrushProperties, hooks.toggleBrushEditor != nullptr);
    enable(menu, ids::kDefaultLayout, hooks.resetLayout != nullptr);
    const TpActionHooks& actionsHooks = actionHooks();
    enable(menu, ids::kColorEditor,
           actionsHooks.hasEditor && actionsHooks.hasEditor(TpEditorWindow::ColorEditor));
    check(menu, ids::kColorEditor,
          actionsHooks.isEditorShown && actionsHooks.isEditorShown(TpEditorWindow::ColorEditor));
    enable(menu, ids::kNuvexLibrary,
           actionsHooks.hasEditor && actionsHooks.hasEditor(TpEditorWindow::MarkerLibrary));
    check(menu, ids::kNuvexLibrary,
          actionsHooks.isEditorShown && actionsHooks.isEditorShown(TpEditorWindow::MarkerLibrary));
    // The command sets the opposite of what is shown now, so it needs both the hook that reads the
    // state and the one that sets it.
    enable(menu, ids::kShowLagoonHotspots,
           hooks.setLagoonHotSpotsShown != nullptr && hooks.lagoonHotSpotsShown != nullptr);
    // Page setup needs its own hook and a second one that agrees at this moment; a missing second
    // hook counts as a no.
    enable(menu, ids::kPageSetup,
           hooks.pageSetup != nullptr && hooks.canSetUpPage != nullptr && hooks.canSetUpPage());
    enable(menu, ids::kPrint, hooks.print != nullptr);
    enable(menu, ids::kSendMail, hooks.sendMail != nullptr);
    enable(menu, ids::kNews, hooks.openNews != nullptr);
    enable(menu, ids::kCheckForUpdates, hooks.checkForUpdates != nullptr);
    enable(menu, ids::kAbout, hooks.showAbout != nullptr);
    check(menu, ids::kSymmetryX, TpSketchMenuCommands::isSymmetryXOn());
    check(menu, ids::kSymmetryY, TpSketchMenuCommands::isSymmetryYOn());
    check(menu, ids::kColorPuck, hooks.isColorPuckShown && hooks.isColorPuckShown());
    check(menu, ids::kBrushPuck, hooks.isBrushPuckShown && hooks.isBrushPuckShown());
    check(menu, ids::kBrushProperties, hooks.isBrushEditorShown && hooks.isBrushEditorShown());
    check(menu, ids::kShowLagoonHotspots, hooks.lagoonHotSpotsShown && hooks.lagoonHotSpotsShown());
    // With no action manager yet, both flags are false and the play and save items are greyed.
    // Play wants a finished recording with neither recording nor playback running, while saving
    // stays possible during playback. If buildMenu removed the recording popup, these calls find
    // no item and change nothing.
    const ktActionManager* actions = ktActionManager::existing();
    const bool recording = actions && actions->isRecording();
    const bool playing = actions && actions->isPlaying();
    check(menu, ids::kRecord, recording);
    enable(menu, ids::kPlay, !recording && !playing && actions && actions->hasRecording());
    enable(menu, ids::kSaveRecording, !recording && actions && actions->hasRecording());
}

// Handles the commands whose work is done by a hook in another subsystem, and beeps when that hook
// is empty. The beep matters for ids onInitMenu does not grey, such as kLoopParameters. An id
// without a case here does nothing and makes no sound.
void TpWin32SketchWindow::runHookedCommand(int32_t id) {
    const TpSketchWindowHooks& hooks = sketchWindowHooks();
    // Takes hooks without arguments or result; those that need a value are tested and called in
    // their own cases.
    auto run = [](void (*hook)()) {
        if (hook)
            hook();
        else
            beep();
    };
    switch (id) {
    case ids::kPageSetup:
        run(hooks.pageSetup);
        break;
    case ids::kPrint:
        run(hooks.print);
        break;
    case ids::kSendMail:
        run(hooks.sendMail);
        break;
    case ids::kAbout:
        run(hooks.showAbout);
        break;
    case ids::kPaintCoreInfo:
        run(hooks.showPaintCoreInfo);
        break;
    case ids::kCheckForUpdates:
        run(hooks.checkForUpdates);
        break;
    case ids::kUpdateMonitorCheck:
        run(hooks.updateMonitorCheck);
        break;
    case ids::kOpenInDesigner:
        run(hooks.openInDesigner);
        break;
    case ids::kColorPuck:
        run(hooks.toggleColorPuck);
        break;
    case ids::kBrushPuck:
        run(hooks.toggleBrushPuck);
        break;
    case ids::kStylusResponsiveness:
        run(hooks.showPenPressure);
        break;
    case ids::kSteadyStrokeSettings:
        run(hooks.showSteadyStroke);
        break;
    case ids::kBrushProperties:
        run(hooks.toggleBrushEditor);
        break;
    case ids::kPreferences:
        if (hooks.showPreferences)
            hooks.showPreferences(0);
        else
            beep();
        break;
    case ids::kShowLagoonHotspots:
        if (hooks.setLagoonHotSpotsShown && hooks.lagoonHotSpotsShown)
            hooks.setLagoonHotSpotsShown(!hooks.lagoonHotSpotsShown());
        else
            beep();
        break;
    // The dialog starts from the controller's present loop count and speed, so a missing
    // controller is answered like a missing hook.
    case ids::kLoopParameters: {
        TpSketchWindowController* controller = TpSketchWindowController::current();
        if (hooks.showLoopParameters && controller)
            hooks.showLoopParameters(controller->playbackLoopCount(), controller->playbackSpeed());
        else
            beep();
        break;
    }
    case ids::kNews:
        // With "KLV_RESET_TABLET" the item re-initialises the tablet.
        if (std::getenv("KLV_RESET_TABLET"))
            run(hooks.restartTabletInput);
        else
            run(hooks.openNews);
        break;
    default:
        break;
    }
}

// Once another window has the keyboard, the release of a key held down here goes there and not to
// us. Ending the hold now keeps it from lasting on; onDeactivateApp does the same when another
// application takes over.
void TpWin32SketchWindow::onMinimize() {
    if (TpWinHotkeyHandler* handler = TpWinHotkeyHandler::instance())
        (void)handler->cancelHold();
}

void TpWin32SketchWindow::onDeactivateApp() {
    if (TpWinHotkeyHandler* handler = TpWinHotkeyHandler::instance())
        (void)handler->cancelHold();
}

// Tests the id groups before the single commands: the tool catalogue, the hotkey commands, then
// the recent files. Each group returns even when its receiver is missing, so its ids do not reach
// the switch. An id listed in kHotkeyCommands therefore goes to the handler even if the switch has
// a case for it. Whatever the switch does not know goes on to runHookedCommand.
void TpWin32SketchWindow::onCommand(int32_t id, int32_t) {
    TpSketchWindowController* controller = TpSketchWindowController::current();
    if (id >= ids::kCatalogueFirst && id <= ids::kCatalogueLast) {
        if (toolServices().executeCommand)
            toolServices().executeCommand(id);
        return;
    }
    if (isHotkeyCommand(id)) {
        if (TpWinHotkeyHandler* handler = TpWinHotkeyHandler::instance())
            handler->menuCommand(id);
        return;
    }
    // The end is exclusive here, while the catalogue range above includes its last id.
    if (id >= ids::kRecentFirst && id < ids::kRecentFirst + ids::kRecentCount) {
        if (controller) {
            const size_t index = static_cast<size_t>(id - ids::kRecentFirst);
            // The menu may be older than the list, so the index is checked against the list as it
            // is now. The id kRecentFirst + 2 opens the third file.
            if (index < controller->recentFiles().size())
                perform(new TpOpenFileAction(ktOS::Filename(controller->recentFiles()[index])));
        }
        return;
    }
    switch (id) {
    // File.
    case ids::kNew:
        commands_.newDocument();
        break;
    case ids::kOpen:
        perform(new TpOpenFileAction);
        break;
    case ids::kOpenNext:
        perform(new TpFileNextAction);
        break;
    case ids::kOpenPrevious:
        perform(new TpFilePrevAction);
        break;
    case ids::kSave:
        perform(new TpSaveFileAction);
        break;
    case ids::kSaveAs:
        perform(new TpSaveFileAsAction);
        break;
    case ids::kExit:
        // Posts the message a close button would cause, so the question in onClose is asked here
        // too. Being posted, it is handled after this command has returned, not in the middle of
        // it.
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        break;
    // Edit.
    case ids::kUndo:
        perform(new TpUndoAction);
        break;
    case ids::kRedo:
        perform(new TpRedoAction);
        break;
    case ids::kCut:
        commands_.cut();
        break;
    case ids::kCopy:
        commands_.copy();
        break;
    case ids::kCopyMerged:
        commands_.copyMerged();
        break;
    case ids::kPaste:
        commands_.paste();
        break;
    case ids::kClear:
        commands_.clear();
        break;
    case ids::kSelectAll:
        commands_.selectAll();
        break;
    case ids::kDeselect:
        commands_.deselect();
        break;
    // Image.
    case ids::kCropToSelection:
        commands_.cropToSelection();
        break;
    case ids::kCrop:
        commands_.crop();
        break;
    case ids::kAddImage:
        commands_.addImage();
        break;
    case ids::kCanvasSize:
        if (TpSketchMenuCommands::hooks().showCanvasSize)
            TpSketchMenuCommands::hooks().showCanvasSize();
        break;
    case ids::kImageSize:
        if (TpSketchMenuCommands::hooks().showImageSize)
            TpSketchMenuCommands::hooks().showImageSize();
        break;
    case ids::kBrightnessContrast:
        commands_.brightnessContrast();
        break;
    case ids::kHueSaturation:
        commands_.hueSaturation();
        break;
    case ids::kColorBalance:
        commands_.colorBalance();
        break;
    case ids::kGrayscale:
        commands_.grayscale();
        break;
    case ids::kInvert:
        commands_.invert();
        break;
    case ids::kRotateCCW:
        commands_.rotateCCW();
        break;
    case ids::kRotateCW:
        commands_.rotateCW();
        break;
    case ids::kMirrorCanvas:
        commands_.mirrorCanvas();
        break;
    case ids::kFlipCanvasVertically:
        commands_.flipCanvasVertically();
        break;
    case ids::kMirrorLayer:
        commands_.mirrorLayer();
        break;
    case ids::kFlipLayerVertically:
        commands_.flipLayerVertically();
        break;
    case ids::kWarpLayer:
        commands_.warpLayer();
        break;
    case ids::kSymmetryX:
        commands_.symmetryX();
        break;
    case ids::kSymmetryY:
        commands_.symmetryY();
        break;
    // Window.
    case ids::kDefaultLayout:
        if (sketchWindowHooks().resetLayout)
            sketchWindowHooks().resetLayout();
        break;
    case ids::kColorEditor:
        // Through the action, so that a recording shows and hides it too.
        ktActionManager::instance().perform(new TpDisplayEditorsAction(4), true);
        break;
    case ids::kNuvexLibrary:
        ktActionManager::instance().perform(new TpDisplayEditorsAction(5), true);
        break;
    // Recording.
    case ids::kRecord:
        if (controller)
            controller->startRecording();
        break;
    case ids::kStop:
        if (controller)
            controller->stopRecording();
        break;
    case ids::kPlay:
        if (controller)
            controller->playRecording();
        break;
    case ids::kSaveRecording:
        if (controller)
            (void)controller->saveRecording(IString());
        break;
    case ids::kLoadRecording:
        if (controller)
            (void)controller->loadRecording(IString());
        break;
    default:
        runHookedCommand(id);
        break;
    }
}

// Windows disables the owner of a modal dialog when the dialog opens and enables it again
// afterwards, so a suspend is followed by a resume.
void TpWin32SketchWindow::onEnable(bool enabled) {
    // A modal dialog over the window: no touch gestures meanwhile.
    const TpCanvasHooks& hooks = canvasHooks();
    void (*hook)() = enabled ? hooks.resumeGestures : hooks.suspendGestures;
    if (hook)
        hook();
}

void TpWin32SketchWindow::onAppMessage16() {
    if (sketchWindowHooks().notifyIfNewer)
        sketchWindowHooks().notifyIfNewer();
}

// Takes the private messages. For +8 and +9 lParam is a global memory block that becomes ours. For
// +11 and +12 it is the address of a float block that stays the sender's and has to live until
// this returns. A message that lacks its controller or view is dropped, and the answer is 0 in
// each case.
LRESULT TpWin32SketchWindow::onAppMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    TpSketchWindowController* controller = TpSketchWindowController::current();
    switch (message) {
    case WM_APP + 9: {
        // The block is freed whether or not the file opens (the save
        // question may stop it, the file may be unreadable).
        BlockOwner owner{reinterpret_cast<HGLOBAL>(lParam)};
        // A block that cannot be locked opens nothing; owner still frees it on the return.
        const auto* path =
            owner.block ? static_cast<const char16_t*>(GlobalLock(owner.block)) : nullptr;
        if (!path)
            return 0;
        // Limits the search for the NUL to the block itself: GlobalSize counts bytes, so a block
        // of 40 bytes holds 20 units. A path without a NUL is cut there instead of being read past
        // the end. The text is copied, so the block can be unlocked before the file is opened.
        const size_t limit = std::min(kHandOverPathUnits, GlobalSize(owner.block) / 2);
        std::u16string copy(path, std::find(path, path + limit, u'\0'));
        GlobalUnlock(owner.block);
        if (controller && !copy.empty())
            (void)controller->openFile(IString(copy.c_str()));
        return 0;
    }
    case WM_APP + 8: {
        BlockOwner owner{reinterpret_cast<HGLOBAL>(lParam)};
        // A format other than CF_DIB is refused, yet its block is still freed by owner.
        if (!owner.block || wParam != CF_DIB)
            return 0;
        // A DIB that fails its checks opens nothing.
        ilImageRef image = ilImageFromHDIB(owner.block);
        if (image && controller)
            (void)controller->openSnapshot(image.get());
        return 0;
    }
    // The touch device's gesture answers go to the canvas view.
    // The transform blocks hold offsetX, offsetY, zoom, rotation (degrees),
    // centreX, centreY. The begin's block is filled here, on the UI thread,
    // with the view's transform about its middle and whether it may turn,
    // so the gesture never reads the view while it changes.
    case WM_APP + 11:
        if (TpSketchViewController* view = TpSketchViewController::current()) {
            // The gesture begins even when no block came with the message; the block is just the
            // answer. It needs room for seven floats, since the last one written is v[6].
            view->beginGestureTransform();
            if (lParam) {
                auto* v = reinterpret_cast<float*>(lParam);
                float centreX = 0.0f;
                float centreY = 0.0f;
                // The view's own centre goes into two locals and is not passed on. The gesture
                // turns about the middle of the view instead: 800 by 600 gives 400, 300. The last
                // float is 1 when the canvas may turn, and 0 when it may not or the hook is
                // missing.
                view->getViewTransform(v[2], v[3], centreX, centreY, v[0], v[1]);
                v[4] = float(view->viewWidth()) / 2.0f;
                v[5] = float(view->viewHeight()) / 2.0f;
                v[6] =
                    canvasHooks().canRotateCanvas && canvasHooks().canRotateCanvas() ? 1.0f : 0.0f;
            }
        }
        return 0;
    case WM_APP + 12:
        if (TpSketchViewController* view = TpSketchViewController::current(); view && lParam) {
            const auto* v = reinterpret_cast<const float*>(lParam);
            // The call takes zoom first, then the offsets, the rotation and the centre, so the
            // indices do not run in the block's order. Six floats are read; the begin's seventh is
            // not used here.
            view->applyGestureTransform(v[2], v[0], v[1], v[3], v[4], v[5]);
        }
        return 0;
    case WM_APP + 13:
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->endGestureTransform(true);
        return 0;
    case WM_APP + 14:
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->fitToView();
        return 0;
    default:
        return 0;
    }
}
