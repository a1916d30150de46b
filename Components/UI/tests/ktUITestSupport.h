#pragma once

// Stand-ins for the native side of the toolkit, shared by its tests: a
// factory that records what the portable objects ask of it, panel and
// cursor implementations that record their calls, and a timer
// implementation over the thread timers of the platform layer (so timers
// run on its virtual clock).

#include "Components/Base/OS/ktLog.h"
#include "Components/Base/OS/ktTimer.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIToolkitImpl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UITest {

/// Collects the lines written on one channel of the general log for its
/// life: logging and the channel switched on, each line formatted with the
/// C library's printf rules; both switched off and the writer removed at
/// the end.
class LogCapture : public ktLogWriter {
public:
    explicit LogCapture(const char* channel);
    ~LogCapture() override;
    void write(const char* channel, const char* format, va_list arguments) override
        __attribute__((format(printf, 3, 0)));
    void writeW(const char*, const char16_t*, va_list) override {}

    std::vector<std::string> lines;

private:
    const char* channel_;
};

class RecordingFactory;

/// Records every call as a word in the factory's log ("create", "show",
/// ...). runModal calls onRunModal (which usually calls the panel's
/// endModal) and answers the result endModal gave. Screen conversions flip
/// y against the height of the work area of the headless monitor under the
/// window's middle (the platform's PLAT_SCREEN monitors), as the binding
/// does with the monitor nearest the window.
template <class Base, class PortableWindow> class RecordingWindowImpl : public Base {
public:
    RecordingWindowImpl(PortableWindow* window, RecordingFactory* factory)
        : Base(window), factory_(factory) {}

    void create() override { note("create"); }
    void show() override { note("show"); }
    int runModal() override {
        note("runModal");
        modalResult_ = 0;
        if (onRunModal)
            onRunModal();
        return modalResult_;
    }
    void endModal(int result) override {
        note("endModal");
        modalResult_ = result;
    }
    void hide() override { note("hide"); }
    void close() override { note("close"); }
    void setMinimized(bool minimized) override { note(minimized ? "minimize" : "restore"); }
    void setGeometry(const ktUI::Rectangle&) override { note("setGeometry"); }
    void redraw() override { note("redraw"); }
    void updateToolTips() override { note("updateToolTips"); }
    void invalidate(bool, const ktUI::Rectangle&) override { note("invalidate"); }
    void toScreen(ktLinear::Point2d& point) override { point.y = workAreaHeight() - point.y; }
    void workArea(ktUI::Rectangle& area) override;
    void workAreaSize(int& width, int& height) override {
        ktUI::Rectangle area;
        workArea(area);
        width = int(area.width());
        height = int(area.height());
    }
    void update() override { note("update"); }

    std::function<void()> onRunModal;

private:
    void note(const char* word);
    double workAreaHeight() {
        ktUI::Rectangle area;
        workArea(area);
        return area.height();
    }

    RecordingFactory* factory_;
    int modalResult_ = 0;
};

using RecordingPanelImpl = RecordingWindowImpl<ktUI::ToolkitPanelWindowImpl, ktUI::PanelWindow>;
/// The native side of a main window in the tests.
using RecordingHostImpl = RecordingWindowImpl<ktUI::ToolkitWindowImpl, ktUI::Window>;

/// A toolkit timer implementation over ktTimer: it fires from the thread's
/// message loop, on the virtual clock when the test switched it on.
class ThreadTimerImpl : public ktUI::ToolkitTimerImpl {
public:
    ThreadTimerImpl(ktUI::Timer* timer, RecordingFactory* factory);
    ~ThreadTimerImpl() override;

    void start() override;
    void stop() override;

private:
    void ticked();

    RecordingFactory* factory_;
    std::unique_ptr<ktTimer> native_;
    ktRTB::Signal tracking_;
};

/// Loads as the factory says; records load, apply and restore.
class RecordingCursorImpl : public ktUI::ToolkitCursorImpl {
public:
    RecordingCursorImpl(ktUI::Cursor* cursor, RecordingFactory* factory);

    bool load() override;
    void apply() override;
    void restore() override;

private:
    RecordingFactory* factory_;
};

/// The global factory of a test. Each create operation can be switched off
/// to act as a factory without support for that kind.
class RecordingFactory : public ktUI::Factory {
public:
    RecordingFactory();
    ~RecordingFactory() override;

    ktUI::ToolkitPanelWindowImpl* createPanelWindowImpl(ktUI::PanelWindow* panel) override;
    ktUI::ToolkitTimerImpl* createTimerImpl(ktUI::Timer* timer) override;
    ktUI::ToolkitCursorImpl* createCursorImpl(ktUI::Cursor* cursor) override;
    void setMainWindow(ktUI::FakeMainWindow* window) override;
    ktUI::Window* mainWindow() override;

    /// Deletes a panel implementation as the native side does when its
    /// window is gone.
    void destroyPanelImpl(RecordingPanelImpl* impl);
    RecordingPanelImpl* lastPanelImpl() const;
    /// Gives the window a recording implementation owned by the factory (as
    /// the binding does for the main window) and realizes it.
    RecordingHostImpl* attachHost(ktUI::Window* window);

    bool makesPanels = true;
    bool makesTimers = true;
    bool makesCursors = true;
    bool cursorsLoad = true;
    std::vector<std::string> log;
    /// The milliseconds each native timer start asked for.
    std::vector<int> timerMilliseconds;
    int createdTimers = 0;
    int createdCursors = 0;

private:
    std::vector<std::unique_ptr<RecordingPanelImpl>> panels_;
    std::vector<std::unique_ptr<RecordingHostImpl>> hosts_;
    ktUI::FakeMainWindow* mainWindow_ = nullptr;
};

/// Installs a new recording factory as the global one for its lifetime.
class ScopedFactory {
public:
    ScopedFactory();
    ~ScopedFactory();
    RecordingFactory* operator->() const { return factory_.get(); }
    RecordingFactory* get() const { return factory_.get(); }

private:
    kt::RefPtr<RecordingFactory> factory_;
};

} // namespace UITest
