#pragma once

#include "Application/Input/Win32/ktInkEvents.h"

#include <memory>

/// The ink collector of a window with its event sink: set up to draw
/// nothing and show no cursor of its own, and to report strokes, cursor
/// downs, packets, in-air packets, the end of the pen's range and button
/// releases to the sink.
///
/// Ownership: owned by the window's ink input; the collector is released
/// with it. Threads: UI thread (the sink's handlers excepted).
class ktInkCollector {
public:
    ktInkCollector();
    /// Disconnects the sink, disables and releases the collector.
    ~ktInkCollector();
    ktInkCollector(const ktInkCollector&) = delete;
    ktInkCollector& operator=(const ktInkCollector&) = delete;

    /// Attaches the sink, makes the collector and sets it up; the first
    /// failure ends the set-up and is returned (a refused dynamic-rendering
    /// switch and failed read-backs are only printed).
    HRESULT start(HWND window);
    int activityStamp() const { return events_.activityStamp(); }
    void setSuspended(bool on) { events_.setSuspended(on); }
    ktInkEvents& events() { return events_; }
    ktInkCollectorObject* collector() const { return collector_.get(); }

private:
    std::unique_ptr<ktInkCollectorObject> collector_;
    ktInkEvents events_;
    bool advised_ = false;
};
