#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The implementation seam of the toolkit: the native side of a window, a
/// timer or a cursor is an object of a class derived from these interfaces,
/// made by the global ktUI::Factory for the portable object it will serve.
/// The implementation keeps a plain pointer to that portable object.
///
/// Ownership differs by kind: window implementations belong to the native
/// side, which deletes them after the native window's last message; the
/// portable window learns of it through `destroyed`. Timers and cursors own
/// their implementations and delete them in their destructors.
///
/// A binding implements these for its window system (the Win32 binding in
/// Components/UI/Win32/); tests implement them with recording stand-ins.
/// Threads: UI thread only.
namespace ktUI {

class Cursor;
class DumpFile;
class EditBox;
class NativeCommonControl;
class WebBrowser;
class PanelWindow;
class Rectangle;
class Timer;
class Window;

class ToolkitImpl {
public:
    ToolkitImpl();
    /// Emits `destroyed`, lowers the live count and cuts both lists.
    virtual ~ToolkitImpl();
    ToolkitImpl(const ToolkitImpl&) = delete;
    ToolkitImpl& operator=(const ToolkitImpl&) = delete;

    /// "ToolkitImpl <class> (ptr = <address>)".
    virtual void dump(DumpFile& file, int indent, const char* label);

    /// Emitted from the destructor with the implementation.
    ktRTB::SignalOf<ToolkitImpl*> destroyed;
    /// Tracking list of the connections the implementation made to portable
    /// objects.
    ktRTB::Signal connections;

    /// Implementation objects alive in the process.
    static int32_t liveCount();
};

/// The native side of a top-level window. Each operation is the native half
/// of the window operation of the same name.
class ToolkitWindowImpl : public ToolkitImpl {
public:
    explicit ToolkitWindowImpl(Window* window) : window_(window) {}

    /// Builds the native window (from ktUI::Window::realize).
    virtual void create() = 0;
    virtual void show() = 0;
    /// Shows the window modally, runs until endModal and answers the result
    /// given to it.
    virtual int runModal() = 0;
    virtual void endModal(int result) = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual void setMinimized(bool minimized) = 0;
    /// Moves and sizes the native window to the toolkit screen rectangle.
    virtual void setGeometry(const Rectangle& rectangle) = 0;
    virtual void redraw() = 0;
    virtual void updateToolTips() = 0;
    virtual void invalidate(bool erase, const Rectangle& rectangle) = 0;
    /// Converts a toolkit screen point (y up) to native screen coordinates,
    /// in place.
    virtual void toScreen(ktLinear::Point2d& point) = 0;
    /// The usable area of the window's monitor.
    virtual void workArea(Rectangle& area) = 0;
    virtual void workAreaSize(int& width, int& height) = 0;
    /// Repaints now what is invalid.
    virtual void update() = 0;

    /// The portable window is being destroyed before the native one: the
    /// native side forgets it (and may take its window down). Nothing here.
    virtual void windowGone() {}
    /// The portable window served (no reference).
    Window* window() const { return window_; }

private:
    Window* window_;
};

/// The native side of a panel: a window whose modal run may be left to the
/// defaults (runModal answers 0 at once, endModal does nothing).
class ToolkitPanelWindowImpl : public ToolkitWindowImpl {
public:
    explicit ToolkitPanelWindowImpl(PanelWindow* panel);

    int runModal() override { return 0; }
    void endModal(int) override {}

    PanelWindow* panel() const;
};

/// The native side of a timer. `expire` is what the native timer calls when
/// its interval has passed.
class ToolkitTimerImpl : public ToolkitImpl {
public:
    explicit ToolkitTimerImpl(Timer* timer) : timer_(timer) {}

    /// Starts the native timer; a timer already running keeps its first
    /// start time.
    virtual void start() = 0;
    virtual void stop() = 0;

    Timer* timer() const { return timer_; }
    /// The timer's interval in whole milliseconds: seconds x 1000 + 0.5,
    /// truncated.
    int intervalMilliseconds() const;
    /// The interval has passed: a timer that does not repeat is stopped
    /// first, then the timer fires. Its handlers may start it again, or
    /// destroy it together with this implementation, so nothing of this
    /// object is touched after the timer fired.
    void expire();

private:
    Timer* timer_;
};

/// The native side of a cursor.
class ToolkitCursorImpl : public ToolkitImpl {
public:
    explicit ToolkitCursorImpl(Cursor* cursor) : cursor_(cursor) {}

    /// Builds the native cursor; false when it cannot.
    virtual bool load() = 0;
    /// Makes it the current cursor, remembering the one it replaces.
    virtual void apply() = 0;
    /// Puts the remembered cursor back.
    virtual void restore() = 0;

    Cursor* cursor() const { return cursor_; }

private:
    Cursor* cursor_;
};

/// The native side of a control the platform draws (a text field, a web
/// page) inside a panel. It belongs to the native side, like a window's.
class ToolkitControlImpl : public ToolkitImpl {
public:
    explicit ToolkitControlImpl(NativeCommonControl* control) : control_(control) {}

    /// Builds the native control in its owner's native window.
    virtual void create() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    /// Moves and sizes it to the rectangle in the owner window's
    /// coordinates.
    virtual void setGeometry(const Rectangle& rectangle) = 0;
    /// Takes the portable control's state (text, font) again.
    virtual void update() = 0;
    virtual void redraw() = 0;
    /// The portable control is being destroyed first: the native side
    /// forgets it (and may take its control down). Nothing here.
    virtual void controlGone() {}

    NativeCommonControl* control() const { return control_; }

private:
    NativeCommonControl* control_;
};

/// The native side of an edit box.
class ToolkitEditBoxImpl : public ToolkitControlImpl {
public:
    explicit ToolkitEditBoxImpl(EditBox* box);

    /// Focuses the control and selects all its text.
    virtual bool takeFocus() = 0;
    /// Focuses the owner window's native window.
    virtual bool giveFocusBack() = 0;
    virtual bool setSelection(int start, int end) = 0;
};

/// The native side of a web page.
class ToolkitWebBrowserImpl : public ToolkitControlImpl {
public:
    explicit ToolkitWebBrowserImpl(WebBrowser* browser);

    virtual void navigate(const ktString::IString& address) = 0;
};

} // namespace ktUI
