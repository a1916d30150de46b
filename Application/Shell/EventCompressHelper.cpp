/*
 * Thins out pen drags between a tool's input and its handlers. The first queued drag starts a
 * timer, whose ticks deliver the newest entry and empty the queue; an up flushes what is left
 * before it is passed on. Queue entries and the last delivered drag are reference counted, and
 * each holder gives up its own reference.
 */
#include "Application/Shell/EventCompressHelper.h"

#include "Components/Base/OS/ktTimer.h"

#include <chrono>
#include <cmath>

namespace {

double nowMilliseconds() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

} // namespace

EventCompressHelper::EventCompressHelper(double interval) : interval_(interval) {}

EventCompressHelper::~EventCompressHelper() {
    timer_.reset();
    if (lastDelivered_) {
        lastDelivered_->unref();
        lastDelivered_ = nullptr;
    }
    clearQueue();
}

void EventCompressHelper::clearQueue() {
    for (EventInfo* info : queue_)
        info->unref();
    queue_.clear();
}

bool EventCompressHelper::penDown(const TpPenEvent& event) {
    downSignal.emit(event);
    return true;
}

bool EventCompressHelper::penDrag(const TpPenEvent& event) {
    if (!compressing_) {
        dragSignal.emit(event);
        return true;
    }
    if (!timer_) {
        // Seconds become whole milliseconds: 0.01 gives 10.
        int ms = static_cast<int>(std::lround(interval_ * 1000.0));
        timer_ = std::make_unique<ktTimer>(ms, nullptr, true);
        ktRTB::connect(timer_->fired,
                       ktRTB::makeFunction(this, &EventCompressHelper::deliverNewest),
                       connections_);
        timer_->start();
    }
    auto* info = new EventInfo;
    info->event = event;
    info->queuedMs = nowMilliseconds();
    info->ref();
    queue_.push_back(info);
    return true;
}

bool EventCompressHelper::penUp(const TpPenEvent& event) {
    // Receivers must see the last drag before the up.
    if (compressing_)
        flush();
    upSignal.emit(event);
    return true;
}

void EventCompressHelper::deliverNewest() {
    if (queue_.empty())
        return;
    const TpPenEvent& newest = queue_.back()->event;
    if (lastDelivered_) {
        const TpPenEvent& last = lastDelivered_->event;
        float dx = std::fabs(last.x * last.scale - newest.x * newest.scale);
        float dy = std::fabs(last.y * last.scale - newest.y * newest.scale);
        // Both axes must stay under one unit to drop the drag. The comparison is with the last
        // delivered drag, so slow movement adds up: 0.6 is dropped, but 1.2 from the same start is
        // delivered.
        if (dx < 1.0f && dy < 1.0f) {
            clearQueue();
            return;
        }
    }
    // Copied before clearQueue(), which may free the entry that newest refers to.
    auto* copy = new EventInfo;
    copy->event = newest;
    copy->queuedMs = queue_.back()->queuedMs;
    copy->ref();
    if (lastDelivered_)
        lastDelivered_->unref();
    lastDelivered_ = copy;
    clearQueue();
    // A local copy stays valid even if a handler calls discardPending() and releases
    // lastDelivered_.
    TpPenEvent delivered = copy->event;
    dragSignal.emit(delivered);
}

void EventCompressHelper::discardPending() {
    if (timer_) {
        timer_->stop();
        timer_.reset();
    }
    if (lastDelivered_) {
        lastDelivered_->unref();
        lastDelivered_ = nullptr;
    }
    clearQueue();
}

void EventCompressHelper::flush() {
    if (timer_) {
        timer_->stop();
        timer_.reset();
    }
    if (!queue_.empty())
        deliverNewest();
    // Forgotten so that the next stroke's first drag is not measured against this one.
    if (lastDelivered_) {
        lastDelivered_->unref();
        lastDelivered_ = nullptr;
    }
    clearQueue();
}
