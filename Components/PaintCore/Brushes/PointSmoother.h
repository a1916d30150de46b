#pragma once

#include <cstdint>

/// One axis of the stroke smoothing filter: a damped second-order follower.
/// Each new sample sets a target velocity (1 - damping) x ((x - position) /
/// a + velocity), and the position moves towards it in n substeps whose
/// acceleration ramps so that the velocity reaches the target exactly after
/// the last one. Smooths the pen path of brushes and lassos; the first
/// sample only places it. Single precision.
class PointSmoother {
public:
    /// a: the distance a sample pulls over (a = 0 never moves); b: damping.
    PointSmoother(float a, float b);

    /// Feeds sample x. When already started and n > 0, writes n positions to
    /// out; otherwise places the filter at x and sets n to 0.
    void feed(float x, int32_t& n, float* out);

    float position() const { return position_; }
    float velocity() const { return velocity_; }
    float acceleration() const { return acceleration_; }
    bool started() const { return started_; }

private:
    float gain_;
    float damping_;
    float velocity_ = 0;
    float acceleration_ = 0;
    float position_ = 0;
    bool started_ = false;
};

/// The smoothing filter on both axes with its substep buffers, as the lasso
/// and the smoothed stroke use it: each position after the first yields N
/// smoothed substeps, handed out one by one.
class SmoothedSubsteps {
public:
    SmoothedSubsteps(float a, float b, int32_t substeps);
    ~SmoothedSubsteps();
    SmoothedSubsteps(const SmoothedSubsteps&) = delete;
    SmoothedSubsteps& operator=(const SmoothedSubsteps&) = delete;

    void addPoint(const float position[2]);
    /// The next pending substep; false when none is left.
    bool nextSubstep(float position[2]);

    int32_t substeps() const { return substeps_; }
    /// Index of the next substep (after the last one handed out).
    int32_t nextIndex() const { return next_; }
    int32_t pending() const { return pending_; }
    float inverseSubsteps() const { return inverse_; }
    const PointSmoother& x() const { return x_; }
    const PointSmoother& y() const { return y_; }

private:
    PointSmoother x_;
    PointSmoother y_;
    int32_t substeps_;
    float* substepX_;
    float* substepY_;
    int32_t next_ = 0;
    int32_t pending_ = 0;
    float inverse_ = 0;
};
