#pragma once

#include "Application/Input/TouchContact.h"
#include "Application/Input/TpGestureNotificationCenter.h"
#include "Application/Input/TransformTracker.h"

#include "Application/Document/TpViewGeometry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// A notification centre that notes what it is asked to deliver (as
/// "begin", "change", "end", "tap") with the transforms, and answers the
/// begin with the view a test sets. Installed for the life of the fixture.
namespace GestureTestSupport {

inline constexpr int D = TouchContact::kDown;
inline constexpr int M = TouchContact::kMoved;
inline constexpr int U = TouchContact::kUp;

class RecordingCenter : public TpGestureNotificationCenter {
public:
    RecordingCenter() { previous_ = install(this); }
    ~RecordingCenter() override {
        shutdown();
        install(previous_);
    }

    std::vector<std::string> events() const {
        std::lock_guard guard(mutex_);
        return events_;
    }
    std::vector<ViewTransform> changes() const {
        std::lock_guard guard(mutex_);
        return changes_;
    }
    int count(const std::string& what) const {
        std::lock_guard guard(mutex_);
        int n = 0;
        for (const std::string& e : events_)
            n += e == what;
        return n;
    }

    /// Changes the sender has taken so far, counted before the slow answer.
    int changesTaken() const { return changesTaken_.load(); }

    TpGestureStartView view;
    /// Each delivered change first waits this long (a slow repaint).
    std::chrono::milliseconds changeDelay{0};

protected:
    void transformBegan(TpGestureStartView& start) override {
        note("begin");
        start = view;
    }
    void transformChanged(const ViewTransform& transform) override {
        ++changesTaken_;
        std::this_thread::sleep_for(changeDelay);
        std::lock_guard guard(mutex_);
        events_.push_back("change");
        changes_.push_back(transform);
    }
    void transformEnded() override { note("end"); }
    void doubleTapDelivered() override { note("tap"); }

private:
    void note(const char* what) {
        std::lock_guard guard(mutex_);
        events_.push_back(what);
    }

    TpGestureNotificationCenter* previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<ViewTransform> changes_;
    std::atomic<int> changesTaken_{0};
};

/// The view's own zoom limit for the life of the object.
struct ViewZoomClamp {
    ViewZoomClamp() { TransformTracker::zoomClamp() = &TpViewGeometry::clampZoomScale; }
    ~ViewZoomClamp() { TransformTracker::zoomClamp() = nullptr; }
};

inline TouchContact contact(int id, int state, float x, float y, double time, float width = -1.0f,
                            float height = -1.0f) {
    TouchContact c;
    c.id = id;
    c.state = state;
    c.x = x;
    c.y = y;
    c.physicalX = x;
    c.physicalY = y;
    c.width = width;
    c.height = height;
    c.confident = true;
    c.time = time;
    return c;
}

/// Waits up to 2 s for `done`.
template <class F> bool eventually(F done) {
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

/// The last transform delivered once the sender has caught up with every
/// post made so far (the posts of a test are made before this is called).
inline ViewTransform settledChange(const RecordingCenter& center) {
    if (!eventually([&] { return !center.changes().empty(); }))
        return ViewTransform{-1e9f, -1e9f, -1.0f, -1e9f, 0.0f, 0.0f};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return center.changes().back();
}

} // namespace GestureTestSupport
