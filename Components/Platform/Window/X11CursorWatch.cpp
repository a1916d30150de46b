// A look at every cursor the X server shows, from a connection and a thread
// of its own: a cursor that a long operation shows on the program's thread
// (the wait cursor) is gone again before that thread can look, so it is
// seen as the server announces each change (XFixes cursor notification).
//
// The layer's own headers come first: Xlib defines macros (Status, Bool,
// None) that would change their meaning.
#include "Components/Platform/Window/WindowTestHooks.h"

#include <mutex>
#include <thread>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

class CursorWatch {
public:
    ~CursorWatch() { stop(); }

    bool start() {
        stop();
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        int errorBase = 0;
        if (!XFixesQueryExtension(display_, &eventBase_, &errorBase)) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return false;
        }
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return false;
        }
        {
            std::lock_guard hold(lock_);
            seen_.clear();
        }
        XFixesSelectCursorInput(display_, DefaultRootWindow(display_),
                                XFixesDisplayCursorNotifyMask);
        // The cursor showing now, after the selection: a change from here on
        // is announced, so none falls between the two.
        note();
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            (void)!write(wake_, &one, sizeof one);
            thread_.join();
        }
        if (display_) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
        if (wake_ >= 0) {
            close(wake_);
            wake_ = -1;
        }
    }

    std::vector<PlatShownCursor> seen() {
        std::lock_guard hold(lock_);
        return seen_;
    }

private:
    void run() {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == eventBase_ + XFixesCursorNotify)
                    note();
            }
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    // The cursor the server shows now, unless it is the one noted last.
    void note() {
        XFixesCursorImage* image = XFixesGetCursorImage(display_);
        if (!image)
            return;
        PlatShownCursor shown;
        shown.serial = image->cursor_serial;
        shown.width = image->width;
        shown.height = image->height;
        shown.hotX = image->xhot;
        shown.hotY = image->yhot;
        // The pixels come as longs holding 32-bit ARGB values.
        shown.argb.resize(size_t(image->width) * size_t(image->height));
        for (size_t i = 0; i < shown.argb.size(); ++i)
            shown.argb[i] = static_cast<uint32_t>(image->pixels[i]);
        XFree(image);
        std::lock_guard hold(lock_);
        if (seen_.empty() || seen_.back().serial != shown.serial)
            seen_.push_back(std::move(shown));
    }

    Display* display_ = nullptr;
    int eventBase_ = 0;
    int wake_ = -1;
    std::thread thread_;
    std::mutex lock_;
    std::vector<PlatShownCursor> seen_;
};

CursorWatch& cursorWatch() {
    static CursorWatch* watch = new CursorWatch;
    return *watch;
}

} // namespace

bool platX11StartCursorWatch() {
    return cursorWatch().start();
}

std::vector<PlatShownCursor> platX11CursorsSeen() {
    return cursorWatch().seen();
}

void platX11StopCursorWatch() {
    cursorWatch().stop();
}
