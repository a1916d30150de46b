#pragma once

#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktReferenceCount.h"

#include <memory>
#include <vector>

class ktTimer;

/// Sits between a tool's pen handlers and its real down, drag and up
/// handlers: downs and ups pass on at once, drags are queued and only the
/// newest of them is delivered per timer tick, and a drag that has moved
/// less than one unit (in x and in y, scaled) since the drag delivered last
/// is dropped. An up first delivers the pending drag. With compression off
/// drags pass on at once.
///
/// The timer exists from the first queued drag to the next up and ticks on
/// the UI thread's message loop.
///
/// Ownership: one per tool or pad, owned by it.
/// Threads: UI thread.
class EventCompressHelper {
public:
    /// A queued drag: a copy of the event and when it was queued
    /// (milliseconds since the epoch).
    struct EventInfo : public kt::ReferenceCount {
        TpPenEvent event;
        double queuedMs = 0;
    };

    /// `interval` in seconds (the tools use 0.01, the warp tool 0.05).
    explicit EventCompressHelper(double interval);
    ~EventCompressHelper();
    EventCompressHelper(const EventCompressHelper&) = delete;
    EventCompressHelper& operator=(const EventCompressHelper&) = delete;

    /// Each answers true.
    bool penDown(const TpPenEvent& event);
    bool penDrag(const TpPenEvent& event);
    bool penUp(const TpPenEvent& event);

    ktRTB::SignalOf<const TpPenEvent&> downSignal;
    ktRTB::SignalOf<const TpPenEvent&> dragSignal;
    ktRTB::SignalOf<const TpPenEvent&> upSignal;

    /// Forgets the queued drags and stops the timer without delivering
    /// anything (the receiver's handles are going away).
    void discardPending();

    void setCompressing(bool on) { compressing_ = on; }
    bool isCompressing() const { return compressing_; }
    double interval() const { return interval_; }
    bool hasTimer() const { return timer_ != nullptr; }
    size_t queuedCount() const { return queue_.size(); }

private:
    /// The timer's tick: the newest queued drag, unless it did not move.
    void deliverNewest();
    void flush();
    void clearQueue();

    std::vector<EventInfo*> queue_; ///< oldest first, each holding one reference
    std::unique_ptr<ktTimer> timer_;
    EventInfo* lastDelivered_ = nullptr;
    double interval_;
    bool compressing_ = true;
    ktRTB::Signal connections_; ///< tracks the timer connection
};
