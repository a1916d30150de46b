#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdint>

namespace Gdiplus {
class Image;
}

/// The base of every dialog of the program. A dialog is built from a
/// template that the resource manager finds (language pack first) and runs
/// with one common dialog procedure, which finds the object of a window in
/// a process-wide registry and turns each message into a call of a virtual
/// operation.
///
/// A dialog runs modally (`doModal`), modelessly beside the main window
/// (`createModeless`; such dialogs are disabled while a modal dialog runs
/// and get their dialog keys from the main loop through
/// `isModelessDialogMessage`), or as a child panel inside another dialog
/// (`createChild`), which forwards its commands, scrolls, notifications and
/// WM_APP+10 to the parent dialog.
///
/// Ownership: whoever made it; the object must outlive its window.
/// Threads: UI thread; the registry and the modal counter are not locked.
class TpWin32Dialog {
public:
    TpWin32Dialog();
    /// The window must already be gone.
    virtual ~TpWin32Dialog();
    TpWin32Dialog(const TpWin32Dialog&) = delete;
    TpWin32Dialog& operator=(const TpWin32Dialog&) = delete;

    /// Runs the dialog modally over the parent (the modeless dialogs are
    /// disabled meanwhile); the EndDialog value, -1 without a template.
    virtual INT_PTR doModal(int32_t templateId, HWND parent);
    /// Grows the window by (dx, dy) keeping its top-left corner.
    virtual bool resizeBy(int32_t dx, int32_t dy, bool repaint);
    virtual INT_PTR onClose();
    /// Child dialogs forward to the parent dialog; else 0.
    virtual INT_PTR onCommand(int32_t code, int32_t id);
    virtual void onDestroy();
    /// Child dialogs forward to the parent dialog; else 0.
    virtual INT_PTR onHScroll(int32_t code, int32_t position, HWND scrollBar);
    virtual INT_PTR onInitDialog();
    virtual void onMove(int32_t x, int32_t y);
    /// Child dialogs forward to the parent dialog; else false. True stores
    /// `result` as the message's answer.
    virtual bool onNotify(NMHDR* header, LRESULT& result);
    /// Timers of the dialog window (never those with a procedure).
    virtual INT_PTR onTimer(UINT_PTR id);
    /// Child dialogs forward to the parent dialog; else 0.
    virtual INT_PTR onVScroll(int32_t code, int32_t position, HWND scrollBar);
    /// A wheel turn over the dialog or a child that leaves it to its parent,
    /// in WHEEL_DELTA units (positive: away from the user); false leaves it
    /// to the dialog's owner.
    virtual bool onMouseWheel(int32_t delta);
    virtual INT_PTR onDrawItem(DRAWITEMSTRUCT* item);
    /// Kind 1 edit, 2 list box, 3 button, 4 dialog, 5 scroll bar, 6 static;
    /// null keeps the system's colours.
    virtual HBRUSH onCtlColor(HDC dc, HWND control, int32_t kind);
    virtual void onGetMinMaxInfo(MINMAXINFO* info);
    virtual void onSize(int32_t width, int32_t height);
    /// WM_APP+1 to WM_APP+14 except WM_APP+10.
    virtual bool onAppMessage(UINT message, WPARAM wParam, LPARAM lParam);
    /// Child dialogs forward to the parent dialog; else false.
    virtual bool onAppMessage10(WPARAM wParam, LPARAM lParam);

    /// False when the dialog has a window already or the template is
    /// missing.
    bool createModeless(int32_t templateId, HWND parent);
    /// A panel inside another dialog; false when this dialog has a window
    /// or there is no parent.
    bool createChild(TpWin32Dialog* parentDialog, int32_t templateId);

    /// Brackets a modal dialog (or a system dialog): the first begin
    /// disables every modeless dialog, the last end enables them again; an
    /// end with nothing begun enables them too.
    static void beginEndModal(bool begin);
    static int32_t modalDepth();
    /// Dialog navigation of each modeless dialog in the order of their
    /// window handles; true when one took the message.
    static bool isModelessDialogMessage(MSG* message);
    static TpWin32Dialog* dialogFromHandle(HWND window);
    TpWin32Dialog* parentDialog() const;

    HWND getHwnd() const { return hwnd_; }
    HWND getItem(int32_t id) const;
    HWND getParentWindow() const;
    bool getWindowRect(RECT& rect) const;
    bool isModeless() const { return isModeless_; }
    bool isChild() const { return isChild_; }

    // Controls.
    /// True when the item exists and was visible before.
    bool hideItem(int32_t id, bool hide);
    /// True when the item exists and was disabled before.
    bool enableItem(int32_t id, bool enable);
    /// The first checked button from firstId to lastId, else 0.
    int32_t firstCheckedRadio(int32_t firstId, int32_t lastId) const;
    bool checkRadio(int32_t firstId, int32_t lastId, int32_t id);
    bool setChecked(int32_t id, bool checked);
    /// An indeterminate box counts as checked.
    bool isChecked(int32_t id) const;
    UINT checkState(int32_t id) const;
    int32_t getItemInt(int32_t id) const;
    uint32_t getItemUInt(int32_t id) const;
    bool setItemInt(int32_t id, uint32_t value);
    /// At most `maxChars` units of the item's text (and never more than
    /// 1024).
    ktString::IString getItemText(int32_t id, int32_t maxChars) const;
    bool setItemText(int32_t id, const ktString::IString& text);
    bool setTitle(const ktString::IString& text);
    /// The item's number in the user's notation (up to 64 characters);
    /// false for an empty field or one that does not start with a number.
    /// The numeric locale changes for this thread only.
    bool getItemFloat(int32_t id, float& value) const;
    /// The same for an item of any dialog window.
    static bool readItemFloat(HWND dialog, int32_t id, float& value);
    /// The value with that many decimals in the user's notation.
    bool setItemFloat(int32_t id, float value, int32_t decimals);
    void setSliderPosition(int32_t id, int32_t position);
    int32_t getSliderPosition(int32_t id) const;
    void setSliderRange(int32_t id, int32_t min, int32_t max);
    void getSliderRange(int32_t id, int32_t& min, int32_t& max) const;
    int32_t setSliderLineSize(int32_t id, int32_t size);
    void clearSliderTicks(int32_t id, bool redraw);
    void addSliderTick(int32_t id, int32_t position);
    /// count - 2 inner ticks evenly between the ends (a minimum below 2
    /// counts as 0); fewer than three ticks add none.
    void setSliderTicks(int32_t id, int32_t count);
    /// The same from the real minimum.
    void setSliderTicksFromMin(int32_t id, int32_t count);
    /// The item's corner or rectangle in the dialog's client coordinates.
    bool itemTopLeft(HWND item, POINT& point) const;
    bool getItemRect(HWND item, RECT& rect) const;
    bool moveItem(HWND item, int32_t x, int32_t y, bool redraw);
    bool setItemRect(HWND item, const RECT& rect, bool repaint);
    void offsetItems(int32_t count, const int32_t* ids, int32_t dx, int32_t dy, bool redraw);
    /// Draws the picture at its size centred in the item's rectangle.
    static void drawImageCentered(const DRAWITEMSTRUCT* item, Gdiplus::Image* image);
    static bool isButtonChecked(HWND window, int32_t id);

    // Tooltips and balloons.
    bool addToolTip(const RECT& rect, UINT_PTR toolId, const ktString::IString& text,
                    HWND toolWindow);
    void removeToolTip(UINT_PTR toolId, HWND toolWindow);
    /// Replaces the item's tip; an empty text only removes it.
    bool setItemToolTip(int32_t itemId, const ktString::IString& text);
    void destroyToolTips();
    HWND toolTipWindow() const { return toolTipWindow_; }
    /// Icon 1 information, 2 warning, 3 error, other none.
    static bool showBalloonTip(HWND dialog, int32_t itemId, const char16_t* title,
                               const char16_t* text, int32_t icon);
    static bool hideBalloonTip(HWND dialog, int32_t itemId);
    static void setTabletPenServicePropertyAll(HWND window);

    // Placement.
    /// Gives the client area that size and centres the window on its
    /// parent's monitor (the primary one without a parent).
    void setClientSizeCentered(int32_t clientWidth, int32_t clientHeight);
    /// Whether a title bar at the rectangle (the window's own when null)
    /// lies fully on the monitor's work area, at least twice its height
    /// wide.
    bool isTitleBarVisible(const RECT* rect) const;
    /// Centres a window over another (over its parent when null).
    static bool centreWindowOver(HWND window, HWND other);

    /// The common dialog procedure.
    static INT_PTR dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    /// The program's module, recorded by the first dialog made.
    static HINSTANCE module();

protected:
    HWND hwnd_ = nullptr;
    bool isModeless_ = false;
    bool isChild_ = false;
    HWND toolTipWindow_ = nullptr;

private:
    void setSliderTicksFrom(int32_t id, int32_t count, bool realMinimum);
};
