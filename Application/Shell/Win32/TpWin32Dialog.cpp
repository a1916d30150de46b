/*
 * Binds C++ dialog objects to Win32 dialog windows and gives them helpers for controls, sliders,
 * tooltips and placement. A create or run call passes the object's address as the init parameter;
 * `dialogProc` picks it up at WM_INITDIALOG, stores the handle in `hwnd_` and enters the pair in
 * the registry, and later messages are looked up there and sent to virtual handlers until
 * WM_NCDESTROY removes the entry. The item helpers work through `hwnd_`, so they are of use only
 * from `onInitDialog` onwards. The registry, the modal depth and the module handle are shared by
 * all dialogs of the process.
 */
#include "Application/Shell/Win32/TpWin32Dialog.h"

#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/Base/OS/ktOSVersion.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>
#include <cstdlib>
#include <locale.h>
#include <map>
#include <string>

using ktString::IString;

namespace {

// Every dialog whose window exists, by window handle (ascending handle
// values are the order of `isModelessDialogMessage`).
std::map<HWND, TpWin32Dialog*>& registry() {
    // The map is made on first use and not deleted, so a dialog destroyed during static
    // destruction can still reach it.
    static auto* r = new std::map<HWND, TpWin32Dialog*>;
    return *r;
}

// Counts the begins of `beginEndModal` that have no end yet; it does not drop below 0.
int32_t gModalDepth = 0;
HINSTANCE gDialogModule = nullptr;
bool gDialogModuleRecorded = false;

constexpr int32_t kTextUnits = 1024;

// The loop runs over the live map while EnableWindow sends messages to the dialogs, so a handler
// of those messages must not destroy a dialog window.
void enableModeless(bool enable) {
    for (const auto& [window, dialog] : registry())
        if (dialog->isModeless())
            EnableWindow(window, enable);
}

// The user's numeric notation on the calling thread for the life of the
// object; other threads keep theirs.
class UserNumericLocale {
public:
    UserNumericLocale() {
        // uselocale with a null argument only reads the thread's current locale. It is duplicated
        // because newlocale modifies the locale it is given.
        locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
        if (!base)
            return;
        // Only the numeric category is replaced. On success newlocale takes over `base`; on
        // failure `base` still belongs to this object and has to be freed here.
        numeric_ = newlocale(LC_NUMERIC_MASK, "", base);
        if (!numeric_) {
            freelocale(base);
            return;
        }
        previous_ = uselocale(numeric_);
    }
    // The earlier locale goes back on the thread first, since a locale must not be freed while it
    // is in use. If construction failed, `numeric_` is null and there is nothing to undo.
    ~UserNumericLocale() {
        if (numeric_) {
            uselocale(previous_);
            freelocale(numeric_);
        }
    }
    UserNumericLocale(const UserNumericLocale&) = delete;
    UserNumericLocale& operator=(const UserNumericLocale&) = delete;

private:
    locale_t numeric_ = nullptr;
    locale_t previous_ = nullptr;
};

} // namespace

TpWin32Dialog::TpWin32Dialog() {
    if (!gDialogModuleRecorded) {
        gDialogModule = GetModuleHandleW(nullptr);
        gDialogModuleRecorded = true;
    }
}

TpWin32Dialog::~TpWin32Dialog() {
    // A dialog deleted before its window can no longer be reached through
    // it.
    if (hwnd_) {
        // `hwnd_` keeps its value after the window is gone, and Windows may give the same handle
        // value to a newer dialog. The entry is therefore erased only if it still points to this
        // object.
        auto it = registry().find(hwnd_);
        if (it != registry().end() && it->second == this)
            registry().erase(it);
    }
}

// Null until the first dialog object has been constructed.
HINSTANCE TpWin32Dialog::module() {
    return gDialogModule;
}

// Blocks until the dialog ends. The begin and end calls enclose the run on every path, also when
// there is no resource manager, so the depth stays balanced. A dialog that ends itself with -1
// cannot be told from one that failed to start.
INT_PTR TpWin32Dialog::doModal(int32_t templateId, HWND parent) {
    beginEndModal(true);
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    INT_PTR result = resources ? resources->showDialog(templateId, parent, dialogProc,
                                                       reinterpret_cast<LPARAM>(this))
                               : -1;
    beginEndModal(false);
    return result;
}

bool TpWin32Dialog::resizeBy(int32_t dx, int32_t dy, bool repaint) {
    RECT r;
    if (!GetWindowRect(hwnd_, &r))
        return false;
    POINT corner{r.left, r.top};
    // GetWindowRect gives screen coordinates, but MoveWindow places a child relative to its
    // parent's client area. A child at screen (300, 200) in a parent whose client area starts at
    // (100, 50) must be moved to (200, 150), or it would jump.
    if ((GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_CHILD) && GetParent(hwnd_))
        ScreenToClient(GetParent(hwnd_), &corner);
    MoveWindow(hwnd_, corner.x, corner.y, r.right - r.left + dx, r.bottom - r.top + dy, repaint);
    return true;
}

// Zero leaves WM_CLOSE to the default dialog handling, which turns it into an IDCANCEL command, so
// a derived dialog can do its closing in `onCommand`.
INT_PTR TpWin32Dialog::onClose() {
    return 0;
}

// The call on the parent is virtual, so the parent's override runs, and a parent that is itself a
// child passes the command further up. If the parent window is not a registered dialog, the result
// is 0.
INT_PTR TpWin32Dialog::onCommand(int32_t code, int32_t id) {
    if (isChild_)
        if (TpWin32Dialog* parent = parentDialog())
            return parent->onCommand(code, id);
    return 0;
}

void TpWin32Dialog::onDestroy() {}

INT_PTR TpWin32Dialog::onHScroll(int32_t code, int32_t position, HWND scrollBar) {
    if (isChild_)
        if (TpWin32Dialog* parent = parentDialog())
            return parent->onHScroll(code, position, scrollBar);
    return 0;
}

// For WM_INITDIALOG a zero result tells Windows not to set the default keyboard focus; an override
// returns nonzero to get it.
INT_PTR TpWin32Dialog::onInitDialog() {
    return 0;
}

void TpWin32Dialog::onMove(int32_t, int32_t) {}

bool TpWin32Dialog::onNotify(NMHDR* header, LRESULT& result) {
    if (isChild_)
        if (TpWin32Dialog* parent = parentDialog())
            return parent->onNotify(header, result);
    return false;
}

INT_PTR TpWin32Dialog::onTimer(UINT_PTR) {
    return 0;
}

INT_PTR TpWin32Dialog::onVScroll(int32_t code, int32_t position, HWND scrollBar) {
    if (isChild_)
        if (TpWin32Dialog* parent = parentDialog())
            return parent->onVScroll(code, position, scrollBar);
    return 0;
}

bool TpWin32Dialog::onMouseWheel(int32_t) {
    return false;
}

INT_PTR TpWin32Dialog::onDrawItem(DRAWITEMSTRUCT*) {
    return 0;
}

HBRUSH TpWin32Dialog::onCtlColor(HDC, HWND, int32_t) {
    return nullptr;
}

void TpWin32Dialog::onGetMinMaxInfo(MINMAXINFO*) {}
void TpWin32Dialog::onSize(int32_t, int32_t) {}

bool TpWin32Dialog::onAppMessage(UINT, WPARAM, LPARAM) {
    return false;
}

bool TpWin32Dialog::onAppMessage10(WPARAM wParam, LPARAM lParam) {
    if (isChild_)
        if (TpWin32Dialog* parent = parentDialog())
            return parent->onAppMessage10(wParam, lParam);
    return false;
}

bool TpWin32Dialog::createModeless(int32_t templateId, HWND parent) {
    if (hwnd_)
        return false;
    // Set before the window is made, because `onInitDialog` already runs inside createDialog and
    // the registry loops read this flag as soon as the window is registered.
    isModeless_ = true;
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    HWND window = resources ? resources->createDialog(templateId, parent, dialogProc,
                                                      reinterpret_cast<LPARAM>(this))
                            : nullptr;
    // `dialogProc` has normally stored the same handle already during WM_INITDIALOG. On failure
    // `hwnd_` is not touched here.
    if (window)
        hwnd_ = window;
    return window != nullptr;
}

bool TpWin32Dialog::createChild(TpWin32Dialog* parentDialog, int32_t templateId) {
    if (hwnd_ || !parentDialog)
        return false;
    // Set before creation so that commands and notifications sent while the panel is being built
    // are already forwarded to the parent dialog.
    isChild_ = true;
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    HWND window = resources ? resources->createDialog(templateId, parentDialog->getHwnd(),
                                                      dialogProc, reinterpret_cast<LPARAM>(this))
                            : nullptr;
    if (window)
        hwnd_ = window;
    return window != nullptr;
}

void TpWin32Dialog::beginEndModal(bool begin) {
    if (begin) {
        // With nested modal dialogs the depth goes 0, 1, 2, 1, 0: the modeless dialogs are
        // disabled at the first step and enabled again only at the last, so closing an inner
        // dialog does not wake them under the outer one.
        if (gModalDepth++ == 0)
            enableModeless(false);
        return;
    }
    if (gModalDepth > 0)
        --gModalDepth;
    if (gModalDepth == 0)
        enableModeless(true);
}

int32_t TpWin32Dialog::modalDepth() {
    return gModalDepth;
}

bool TpWin32Dialog::isModelessDialogMessage(MSG* message) {
    if (!message)
        return false;
    // A dialog may go while its message is handled: walk a copy.
    std::vector<HWND> windows;
    for (const auto& [window, dialog] : registry())
        if (dialog->isModeless())
            windows.push_back(window);
    // Each handle is checked again before use, since handling the message for an earlier dialog
    // may have destroyed a later one.
    for (HWND window : windows)
        if (registry().count(window) && IsDialogMessageW(window, message))
            return true;
    return false;
}

TpWin32Dialog* TpWin32Dialog::dialogFromHandle(HWND window) {
    auto it = registry().find(window);
    return it == registry().end() ? nullptr : it->second;
}

// Null without a window, and also when the parent window is not a registered dialog, for example a
// main window.
TpWin32Dialog* TpWin32Dialog::parentDialog() const {
    return hwnd_ ? dialogFromHandle(GetParent(hwnd_)) : nullptr;
}

HWND TpWin32Dialog::getItem(int32_t id) const {
    return GetDlgItem(hwnd_, id);
}

HWND TpWin32Dialog::getParentWindow() const {
    return GetParent(hwnd_);
}

bool TpWin32Dialog::getWindowRect(RECT& rect) const {
    return GetWindowRect(hwnd_, &rect) != FALSE;
}

// Controls.

bool TpWin32Dialog::hideItem(int32_t id, bool hide) {
    HWND item = getItem(id);
    if (!item)
        return false;
    return ShowWindow(item, hide ? SW_HIDE : SW_SHOW) != FALSE;
}

bool TpWin32Dialog::enableItem(int32_t id, bool enable) {
    HWND item = getItem(id);
    if (!item)
        return false;
    return EnableWindow(item, enable) != FALSE;
}

int32_t TpWin32Dialog::firstCheckedRadio(int32_t firstId, int32_t lastId) const {
    for (int32_t id = firstId; id <= lastId; ++id)
        if (isButtonChecked(hwnd_, id))
            return id;
    return 0;
}

bool TpWin32Dialog::checkRadio(int32_t firstId, int32_t lastId, int32_t id) {
    return CheckRadioButton(hwnd_, firstId, lastId, id) != FALSE;
}

// Sets only the two plain states; the indeterminate state of a three-state box cannot be set
// through this call.
bool TpWin32Dialog::setChecked(int32_t id, bool checked) {
    return CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED) != FALSE;
}

bool TpWin32Dialog::isChecked(int32_t id) const {
    return IsDlgButtonChecked(hwnd_, id) != 0;
}

UINT TpWin32Dialog::checkState(int32_t id) const {
    return IsDlgButtonChecked(hwnd_, id);
}

int32_t TpWin32Dialog::getItemInt(int32_t id) const {
    // No success flag is requested, so a missing item, text that is not a number and a real 0 all
    // give 0.
    return static_cast<int32_t>(GetDlgItemInt(hwnd_, id, nullptr, TRUE));
}

uint32_t TpWin32Dialog::getItemUInt(int32_t id) const {
    // Read as unsigned: values up to 4294967295 are accepted, while text with a minus sign fails
    // and gives 0.
    return GetDlgItemInt(hwnd_, id, nullptr, FALSE);
}

bool TpWin32Dialog::setItemInt(int32_t id, uint32_t value) {
    // Written as unsigned, so a caller that passes -1 sees 4294967295 in the field.
    return SetDlgItemInt(hwnd_, id, value, FALSE) != FALSE;
}

IString TpWin32Dialog::getItemText(int32_t id, int32_t maxChars) const {
    WCHAR buffer[kTextUnits] = {};
    // The buffer holds 1024 units whatever the caller asks for.
    int32_t units = std::clamp(maxChars, 0, kTextUnits);
    if (units == 0)
        return IString();
    GetDlgItemTextW(hwnd_, id, buffer, units);
    return IString(buffer);
}

bool TpWin32Dialog::setItemText(int32_t id, const IString& text) {
    return SetDlgItemTextW(hwnd_, id, text.asWChar()) != FALSE;
}

bool TpWin32Dialog::setTitle(const IString& text) {
    return SetWindowTextW(hwnd_, text.asWChar()) != FALSE;
}

bool TpWin32Dialog::getItemFloat(int32_t id, float& value) const {
    return readItemFloat(hwnd_, id, value);
}

// `value` is written on every path, and is 0 when the field is empty or holds no number. The
// buffer takes 63 units and the terminator; longer text is cut before it is parsed.
bool TpWin32Dialog::readItemFloat(HWND dialog, int32_t id, float& value) {
    WCHAR buffer[64] = {};
    if (GetDlgItemTextW(dialog, id, buffer, 64) == 0) {
        value = 0.0f;
        return false;
    }
    std::string text = platToUtf8(buffer);
    char* end = nullptr;
    double parsed;
    {
        UserNumericLocale user;
        parsed = std::strtod(text.c_str(), &end);
    }
    value = static_cast<float>(parsed);
    // strtod moves `end` past the part it could read, so an unmoved `end` means no number.
    // Trailing text is accepted: "12 mm" gives 12 and true. Where the decimal sign is a comma,
    // "12,5" gives 12.5, but "12.5" stops at the point and gives 12.
    return end && end != text.c_str();
}

bool TpWin32Dialog::setItemFloat(int32_t id, float value, int32_t decimals) {
    ktNumberFormat format;
    format.kind = ktNumberFormat::Plain;
    format.decimals = decimals;
    IString text = format.format(value);
    HWND item = getItem(id);
    return item && SetWindowTextW(item, text.asWChar()) != FALSE;
}

void TpWin32Dialog::setSliderPosition(int32_t id, int32_t position) {
    SendDlgItemMessageW(hwnd_, id, TBM_SETPOS, TRUE, position);
}

int32_t TpWin32Dialog::getSliderPosition(int32_t id) const {
    return static_cast<int32_t>(SendDlgItemMessageW(hwnd_, id, TBM_GETPOS, 0, 0));
}

void TpWin32Dialog::setSliderRange(int32_t id, int32_t min, int32_t max) {
    // Both ends travel in one 32-bit value, the minimum in the low word and the maximum in the
    // high word, so each has to fit in 16 bits.
    SendDlgItemMessageW(hwnd_, id, TBM_SETRANGE, TRUE, MAKELONG(min, max));
}

void TpWin32Dialog::getSliderRange(int32_t id, int32_t& min, int32_t& max) const {
    min = static_cast<int32_t>(SendDlgItemMessageW(hwnd_, id, TBM_GETRANGEMIN, 0, 0));
    max = static_cast<int32_t>(SendDlgItemMessageW(hwnd_, id, TBM_GETRANGEMAX, 0, 0));
}

int32_t TpWin32Dialog::setSliderLineSize(int32_t id, int32_t size) {
    // The trackbar answers with the line size it had before.
    return static_cast<int32_t>(SendDlgItemMessageW(hwnd_, id, TBM_SETLINESIZE, 0, size));
}

void TpWin32Dialog::clearSliderTicks(int32_t id, bool redraw) {
    SendDlgItemMessageW(hwnd_, id, TBM_CLEARTICS, redraw ? TRUE : FALSE, 0);
}

void TpWin32Dialog::addSliderTick(int32_t id, int32_t position) {
    SendDlgItemMessageW(hwnd_, id, TBM_SETTIC, 0, position);
}

void TpWin32Dialog::setSliderTicksFrom(int32_t id, int32_t count, bool realMinimum) {
    // Clearing comes before the count check, so a count below 3 still removes the old inner ticks.
    clearSliderTicks(id, true);
    int32_t min, max;
    getSliderRange(id, min, max);
    // A slider from 1 to 10 with 6 ticks is treated as 0 to 10: the step is 2 and the ticks fall
    // on 2, 4, 6 and 8. From the real minimum the step is 9 / 5 = 1, with ticks on 2, 3, 4 and 5.
    // A negative minimum is raised to 0 as well.
    if (!realMinimum && min < 2)
        min = 0;
    // The ends carry their own ticks; fewer than three leave nothing to
    // add (and one would divide by zero).
    if (count < 3)
        return;
    // Integer division drops the remainder, and the last gap takes it up: 0 to 100 with 4 ticks
    // gives step 33 and ticks on 33 and 66, leaving 34 to the end.
    int32_t step = (max - min) / (count - 1);
    for (int32_t i = 1; i <= count - 2; ++i)
        addSliderTick(id, min + i * step);
}

void TpWin32Dialog::setSliderTicks(int32_t id, int32_t count) {
    setSliderTicksFrom(id, count, false);
}

void TpWin32Dialog::setSliderTicksFromMin(int32_t id, int32_t count) {
    setSliderTicksFrom(id, count, true);
}

bool TpWin32Dialog::itemTopLeft(HWND item, POINT& point) const {
    RECT r;
    if (!GetWindowRect(item, &r))
        return false;
    point = POINT{r.left, r.top};
    return ScreenToClient(hwnd_, &point) != FALSE;
}

bool TpWin32Dialog::getItemRect(HWND item, RECT& rect) const {
    if (!GetWindowRect(item, &rect))
        return false;
    // A RECT is laid out as two POINTs, so both corners are mapped in one call; the null source
    // window stands for the screen. The result is not tested because 0 can also mean that no shift
    // was needed.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

bool TpWin32Dialog::moveItem(HWND item, int32_t x, int32_t y, bool redraw) {
    // SWP_NOSIZE and SWP_NOZORDER make SetWindowPos ignore the zero size and the null insert-after
    // window passed below.
    UINT flags = SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE;
    if (!redraw)
        flags |= SWP_NOREDRAW;
    return SetWindowPos(item, nullptr, x, y, 0, 0, flags) != FALSE;
}

bool TpWin32Dialog::setItemRect(HWND item, const RECT& rect, bool repaint) {
    return MoveWindow(item, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      repaint) != FALSE;
}

// Each offset is added to the item's current position, so repeated calls add up. Ids without a
// control are skipped.
void TpWin32Dialog::offsetItems(int32_t count, const int32_t* ids, int32_t dx, int32_t dy,
                                bool redraw) {
    for (int32_t i = 0; i < count; ++i) {
        HWND item = getItem(ids[i]);
        POINT p;
        if (item && itemTopLeft(item, p))
            moveItem(item, p.x + dx, p.y + dy, redraw);
    }
}

void TpWin32Dialog::drawImageCentered(const DRAWITEMSTRUCT* item, Gdiplus::Image* image) {
    if (!item || !image)
        return;
    int32_t width = static_cast<int32_t>(image->GetWidth());
    int32_t height = static_cast<int32_t>(image->GetHeight());
    const RECT& r = item->rcItem;
    // An image larger than the item gets a negative offset and sticks out evenly: 32 pixels in a
    // 20 pixel item start 6 to the left of it.
    int32_t x = r.left + (r.right - r.left - width) / 2;
    int32_t y = r.top + (r.bottom - r.top - height) / 2;
    Gdiplus::Graphics graphics(item->hDC);
    // Passing the pixel size keeps GDI+ from scaling the image by its stored resolution.
    graphics.DrawImage(image, x, y, width, height);
}

// Only a full check counts here; an indeterminate box is not checked, unlike in `isChecked`.
bool TpWin32Dialog::isButtonChecked(HWND window, int32_t id) {
    return IsDlgButtonChecked(window, id) == BST_CHECKED;
}

// Tooltips and balloons.

bool TpWin32Dialog::addToolTip(const RECT& rect, UINT_PTR toolId, const IString& text,
                               HWND toolWindow) {
    // One tooltip window is made on first need and serves all tools of the dialog. Setting a
    // maximum width lets longer tips wrap over several lines.
    if (!toolTipWindow_) {
        toolTipWindow_ = CreateWindowExW(
            0, TOOLTIPS_CLASSW, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, gDialogModule, nullptr);
        if (!toolTipWindow_)
            return false;
        SendMessageW(toolTipWindow_, TTM_SETMAXTIPWIDTH, 0, 200);
    }
    TOOLINFOW info;
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = toolWindow ? toolWindow : hwnd_;
    info.uId = toolId;
    info.rect = rect;
    info.lpszText = const_cast<LPWSTR>(text.asWChar());
    return SendMessageW(toolTipWindow_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void TpWin32Dialog::removeToolTip(UINT_PTR toolId, HWND toolWindow) {
    if (!toolTipWindow_)
        return;
    TOOLINFOW info;
    info.hwnd = toolWindow ? toolWindow : hwnd_;
    info.uId = toolId;
    SendMessageW(toolTipWindow_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

bool TpWin32Dialog::setItemToolTip(int32_t itemId, const IString& text) {
    HWND item = getItem(itemId);
    if (!item)
        return false;
    // The item's own window is the tool window, so id 0 does not clash between items.
    removeToolTip(0, item);
    if (text.isEmpty())
        return true;
    RECT r;
    GetClientRect(item, &r);
    return addToolTip(r, 0, text, item);
}

// The tooltip window is created without an owner, so Windows does not destroy it along with the
// dialog; WM_DESTROY calls this instead. Clearing the handle makes a second call harmless and lets
// `addToolTip` make a new window.
void TpWin32Dialog::destroyToolTips() {
    if (toolTipWindow_) {
        DestroyWindow(toolTipWindow_);
        toolTipWindow_ = nullptr;
    }
}

bool TpWin32Dialog::showBalloonTip(HWND dialog, int32_t itemId, const char16_t* title,
                                   const char16_t* text, int32_t icon) {
    if (!isWindowsXPOrLater())
        return false;
    EDITBALLOONTIP tip;
    tip.pszTitle = title ? title : u"";
    tip.pszText = text ? text : u"";
    tip.ttiIcon = icon == 1 ? TTI_INFO : icon == 2 ? TTI_WARNING : icon == 3 ? TTI_ERROR : TTI_NONE;
    return SendDlgItemMessageW(dialog, itemId, EM_SHOWBALLOONTIP, 0,
                               reinterpret_cast<LPARAM>(&tip)) != 0;
}

bool TpWin32Dialog::hideBalloonTip(HWND dialog, int32_t itemId) {
    if (!isWindowsXPOrLater())
        return false;
    return SendDlgItemMessageW(dialog, itemId, EM_HIDEBALLOONTIP, 0, 0) != 0;
}

void TpWin32Dialog::setTabletPenServicePropertyAll(HWND window) {
    TpWin32Window::setTabletPenServiceProperty(window, false, true);
}

// Placement.

void TpWin32Dialog::setClientSizeCentered(int32_t clientWidth, int32_t clientHeight) {
    RECT window, client;
    GetWindowRect(hwnd_, &window);
    GetClientRect(hwnd_, &client);
    // The frame is the window size less the client size, and it is added to the wanted client
    // size. A window 316 by 239 with a client area of 300 by 200 has a frame of 16 by 39, so a
    // client area of 400 by 300 needs a window of 416 by 339.
    int32_t width = window.right - window.left + clientWidth - (client.right - client.left);
    int32_t height = window.bottom - window.top + clientHeight - (client.bottom - client.top);
    HWND parent = GetParent(hwnd_);
    HMONITOR monitor = parent ? MonitorFromWindow(parent, MONITOR_DEFAULTTOPRIMARY)
                              : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info;
    GetMonitorInfoW(monitor, &info);
    const RECT& m = info.rcMonitor;
    int32_t x = (m.left + m.right - width) >> 1;
    int32_t y = (m.top + m.bottom - height) >> 1;
    MoveWindow(hwnd_, x, y, width, height, TRUE);
}

bool TpWin32Dialog::isTitleBarVisible(const RECT* rect) const {
    if (!hwnd_)
        return false;
    HWND parent = GetParent(hwnd_);
    HMONITOR monitor = parent ? MonitorFromWindow(parent, MONITOR_DEFAULTTONULL)
                       : rect ? MonitorFromRect(rect, MONITOR_DEFAULTTONULL)
                              : MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL);
    MONITORINFO info;
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return false;
    TITLEBARINFO title;
    if (!GetTitleBarInfo(hwnd_, &title))
        return false;
    LONG h = title.rcTitleBar.bottom - title.rcTitleBar.top;
    RECT test = rect ? RECT{rect->left, rect->top, rect->right, rect->top + h} : title.rcTitleBar;
    RECT cut{std::max(test.left, info.rcWork.left), std::max(test.top, info.rcWork.top),
             std::min(test.right, info.rcWork.right), std::min(test.bottom, info.rcWork.bottom)};
    if (cut.right <= cut.left || cut.bottom <= cut.top)
        return false;
    // A bar 30 high must keep its full 30 inside the work area and show at least 60 of its width;
    // one that sticks out above the top fails however wide it is.
    return cut.bottom - cut.top == h && cut.right - cut.left >= 2 * h;
}

bool TpWin32Dialog::centreWindowOver(HWND window, HWND other) {
    if (!other)
        other = GetParent(window);
    // GetParent does not report the owner of an overlapped window, so the owner is asked for
    // separately. With neither, GetWindowRect fails on the null handle and the result is false.
    if (!other)
        other = GetWindow(window, GW_OWNER);
    RECT w, o;
    if (!GetWindowRect(window, &w) || !GetWindowRect(other, &o))
        return false;
    // Over a window from 100 to 900, one that is 300 wide lands at 100 + (800 - 300) / 2 = 350. If
    // it is wider than the other, the offset turns negative and it overlaps both sides evenly.
    LONG x = o.left + ((o.right - o.left) - (w.right - w.left)) / 2;
    LONG y = o.top + ((o.bottom - o.top) - (w.bottom - w.top)) / 2;
    return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) !=
           FALSE;
}

// The common dialog procedure.

INT_PTR TpWin32Dialog::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Registration comes before the lookup below so that WM_INITDIALOG itself reaches the object,
    // and `hwnd_` is set so that `onInitDialog` can already use its items.
    if (message == WM_INITDIALOG && lParam) {
        auto* created = reinterpret_cast<TpWin32Dialog*>(lParam);
        created->hwnd_ = window;
        registry()[window] = created;
    }
    TpWin32Dialog* d = dialogFromHandle(window);
    // Windows sends some messages, such as WM_SIZE, before WM_INITDIALOG. No object is known then,
    // and 0 leaves them to the default handling; a derived `onSize` therefore does not see them.
    if (!d)
        return 0;
    switch (message) {
    // The child controls still exist at this point, so `onDestroy` can read their final values.
    case WM_DESTROY:
        d->onDestroy();
        d->destroyToolTips();
        return 0;
    case WM_MOVE:
        // The casts to SHORT keep the sign: left of the primary monitor a low word of 0xFFF6 means
        // -10, not 65526.
        d->onMove(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return 0;
    case WM_SIZE:
        d->onSize(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return 0;
    case WM_CLOSE:
        return d->onClose();
    case WM_GETMINMAXINFO:
        d->onGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Handlers read the control's id from the structure, which is filled here from wParam.
        if (item)
            item->CtlID = LOWORD(wParam);
        return d->onDrawItem(item);
    }
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (d->onNotify(reinterpret_cast<NMHDR*>(lParam), result)) {
            // A dialog procedure's return value only says whether the message was handled. The
            // real answer must be stored in DWL_MSGRESULT before returning nonzero.
            SetWindowLongW(window, DWL_MSGRESULT, static_cast<LONG>(result));
            return 1;
        }
        return 0;
    }
    // This is the last message a window gets. With the entry gone, a later window that reuses the
    // handle cannot reach this object; the object itself is not deleted.
    case WM_NCDESTROY: {
        auto it = registry().find(window);
        if (it != registry().end())
            registry().erase(it);
        return 0;
    }
    case WM_INITDIALOG:
        setTabletPenServicePropertyAll(window);
        return d->onInitDialog();
    case WM_COMMAND:
        // The notification code goes first and the id second, the reverse of their order in
        // wParam. The sender's handle is not passed on; a handler can get it with `getItem`.
        return d->onCommand(HIWORD(wParam), LOWORD(wParam));
    case WM_TIMER:
        if (lParam)
            return 0;
        return d->onTimer(wParam);
    case WM_HSCROLL:
        // The position means something only for the thumb codes; for the others a handler asks the
        // control, as `getSliderPosition` does. It arrives as an unsigned 16-bit value, so -5
        // would appear as 65531.
        return d->onHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_VSCROLL:
        return d->onVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MOUSEWHEEL:
        // The delta is signed: a high word of 0xFF88 is -120, one notch towards the user.
        return d->onMouseWheel(static_cast<int16_t>(HIWORD(wParam))) ? 1 : 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // The colour messages are among the few whose answer is the return value itself, so the
        // brush goes back directly and not through DWL_MSGRESULT. The message numbers are
        // consecutive, so the subtraction gives 0x0133 - 0x0132 = 1 for an edit and 6 for a static
        // control.
        return reinterpret_cast<INT_PTR>(
            d->onCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                          static_cast<int32_t>(message - WM_CTLCOLORMSGBOX)));
    default:
        // Tested before the range below, which would otherwise take this message in and bypass the
        // forwarding to the parent dialog.
        if (message == WM_APP + 10)
            return d->onAppMessage10(wParam, lParam) ? 1 : 0;
        if (message >= WM_APP + 1 && message <= WM_APP + 14)
            return d->onAppMessage(message, wParam, lParam) ? 1 : 0;
        return 0;
    }
}
