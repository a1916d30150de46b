#include "Application/Actions/ktActionManager.h"

#include "Application/Actions/ktMessagePump.h"
#include "Application/Actions/ktPersistentAction.h"
#include "Application/Actions/ktPlaybackResult.h"

#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"

#include <cstdlib>

namespace {

ktActionManager* liveManager = nullptr;

} // namespace

ktActionManager::ktActionManager() {
    liveManager = this;
}

ktActionManager::~ktActionManager() {
    // Recorded persistent actions take themselves off the pending list as
    // they go, so the manager must still be reachable while they do.
    clearRecording();
    liveManager = nullptr;
}

ktActionManager& ktActionManager::instance() {
    static ktActionManager manager;
    return manager;
}

ktActionManager* ktActionManager::existing() {
    return liveManager;
}

void ktActionManager::recordOrDelete(ktAction* action) {
    if (recording_ && action->startTime() >= 0.0f)
        recorded_.pushBack(action);
    else
        delete action;
}

void ktActionManager::perform(ktAction* action, bool execute) {
    if (!action)
        return;
    for (ktPersistentAction*& entry : pending_) {
        if (entry != action)
            continue;
        ktPersistentAction* persistent = entry;
        pending_.erase(&entry);
        // A pending action applied its events as they came; closing it
        // never executes it.
        if (persistent == current_) {
            current_ = nullptr;
            recordOrDelete(persistent);
        } else {
            delete persistent;
        }
        return;
    }
    if (current_)
        finishPersistentAction();
    if (recording_ && action->startTime() >= 0.0f) {
        recorded_.pushBack(action);
        if (execute)
            (void)action->perform();
        return;
    }
    if (execute)
        (void)action->perform();
    delete action;
}

void ktActionManager::addPending(ktPersistentAction* action) {
    if (action)
        pending_.pushBack(action);
}

void ktActionManager::forget(ktPersistentAction* action) {
    for (ktPersistentAction*& entry : pending_) {
        if (entry == action) {
            pending_.erase(&entry);
            break;
        }
    }
    if (current_ == action)
        current_ = nullptr;
}

bool ktActionManager::isPending(const ktPersistentAction* action) const {
    for (const ktPersistentAction* entry : pending_) {
        if (entry == action)
            return true;
    }
    return false;
}

float ktActionManager::currentTime() const {
    return recording_ ? static_cast<float>(clock_.elapsed()) : -1.0f;
}

void ktActionManager::setCurrentPersistentAction(ktPersistentAction* action) {
    if (action == current_)
        return;
    if (current_)
        finishPersistentAction();
    current_ = action;
    if (action)
        action->setStartTime(currentTime());
}

void ktActionManager::finishPersistentAction() {
    if (!current_)
        return;
    if (ktAction* part = current_->splitForRecording())
        recordOrDelete(part);
}

void ktActionManager::startRecording() {
    (void)clock_.takeElapsed();
    clock_.start();
    clearRecording();
    recording_ = true;
    if (current_)
        delete current_->splitForRecording();
}

void ktActionManager::stopRecording() {
    duration_ = static_cast<float>(clock_.takeElapsed());
    recording_ = false;
    if (!current_)
        return;
    // The part keeps the start time the action had, so it is recorded when
    // it was made while recording.
    ktAction* part = current_->splitForRecording();
    if (part && part->startTime() >= 0.0f)
        recorded_.pushBack(part);
    else
        delete part;
}

void ktActionManager::clearRecording() {
    ktDynArrayOf<ktAction*> doomed;
    doomed.swap(recorded_);
    for (ktAction* action : doomed)
        delete action;
}

void ktActionManager::replaceRecording(ktDynArrayOf<ktAction*>& actions, float duration) {
    clearRecording();
    recorded_.swap(actions);
    duration_ = duration;
    recording_ = false;
}

void ktActionManager::setSpeed(float speed) {
    speed_ = speed <= 0.0f ? 0.1f : speed;
}

void ktActionManager::updatePlaybackClock() {
    const float now = static_cast<float>(clock_.elapsed());
    position_ += (now - previous_) * speed_;
    if (position_ > limit_)
        position_ = limit_;
    previous_ = now;
}

bool ktActionManager::play(ktPlaybackResult& result) {
    playing_ = true;
    // Every random draw of a stroke (the paint core's generator, the brush
    // colour jitter's C generator) and the blends' dither start afresh, so
    // that a recording paints the same pixels every time it plays.
    seedStrokeRandomness(1);
    Pixel::resetPixelDitherState();
    std::srand(1);
    result.timer.start();
    clock_.start();
    position_ = 0.0f;
    previous_ = 0.0f;
    ktMessagePump& pump = ktMessagePump::instance();
    const int32_t count = recorded_.size();
    // The size is checked again at every step: an action may not change the
    // recording while it plays, but if one does, playback ends instead of
    // reading freed entries.
    for (int32_t i = 0; i < count && i < recorded_.size() && (playing_ || holdPlayback_); ++i) {
        ktAction* action = recorded_[i];
        limit_ =
            i + 1 < count && i + 1 < recorded_.size() ? recorded_[i + 1]->startTime() : duration_;
        // Start times out of order: this action's own moment is the limit.
        if (action->startTime() > limit_)
            limit_ = action->startTime() + 0.001f;
        action->trace();
        while (action->startTime() > position_) {
            pump.pump();
            updatePlaybackClock();
        }
        if (!action->perform())
            ++result.failures;
        pump.pump();
        updatePlaybackClock();
    }
    (void)clock_.takeElapsed();
    result.timer.stop();
    playing_ = false;
    return result.failures == 0;
}
