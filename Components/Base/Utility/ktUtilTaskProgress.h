#pragma once

#include <atomic>
#include <cstdint>

namespace ktUtil {

/// The extent of a job, set before the work starts (the image readers and
/// writers store the image width, height and layer count).
struct ProgressRange {
    ProgressRange() = default;
    ProgressRange(int32_t first, int32_t second, int32_t third)
        : width(first), height(second), count(third) {}
    bool operator==(const ProgressRange& other) const {
        return width == other.width && height == other.height && count == other.count;
    }

    int32_t width = 0;
    int32_t height = 0;
    int32_t count = 0;
};

/// Progress and cancel record shared by a long operation and its observer:
/// the operation sets the extent before it starts, the fraction as it goes
/// and its final state at the end, and tests for a cancel request in its long
/// loops; the observer reads them, asks to cancel, and disables its cancel
/// button once canCancel() turns false.
///
/// States: 3 while running, 2 after a cancel request, and whatever final
/// state the job writes (0 a reader or writer completed without a cancel; 1
/// the save job could not copy the finished file over its target).
///
/// Threads: one worker writes the range, value and state while the UI thread
/// reads them and cancels. Each field is a separate relaxed atomic word: a
/// reader sees every field whole, but no ordering between fields.
class TaskProgress {
public:
    TaskProgress() = default;
    TaskProgress(const TaskProgress& other);
    TaskProgress& operator=(const TaskProgress& other);

    /// Copies the three values and marks the range as set.
    void setRange(const ProgressRange& range);
    ProgressRange range() const;
    bool hasRange() const { return hasRange_.load(std::memory_order_relaxed); }

    /// The fraction done, 0..1.
    void setValue(float value) { value_.store(value, std::memory_order_relaxed); }
    float value() const { return value_.load(std::memory_order_relaxed); }

    /// State 2, and cancelling is no longer allowed.
    void cancel();
    bool isCancelled() const { return state() == 2; }

    void setState(int32_t state) { state_.store(state, std::memory_order_relaxed); }
    int32_t state() const { return state_.load(std::memory_order_relaxed); }

    /// False once cancelled, or while a job is in a stage that must not be
    /// interrupted.
    void setCanCancel(bool canCancel) { canCancel_.store(canCancel, std::memory_order_relaxed); }
    bool canCancel() const { return canCancel_.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
    std::atomic<int32_t> count_{0};
    std::atomic<float> value_{0.0f};
    std::atomic<bool> hasRange_{false};
    std::atomic<bool> canCancel_{true};
    std::atomic<int32_t> state_{3};
};

} // namespace ktUtil
