#pragma once

#include <cstdint>

/// The loop parameters of recording playback: how many times "Start
/// Playback" plays the recording and how fast. The values live for the
/// run (loop count 1, speed 1.0 at first) and are edited in the "Loop
/// Parameters" dialog; a controller serves one showing of that dialog and
/// is deleted after it.
///
/// Threads: UI thread.
class TpActionsController {
public:
    virtual ~TpActionsController();
    TpActionsController(const TpActionsController&) = delete;
    TpActionsController& operator=(const TpActionsController&) = delete;

    /// Shows the dialog modally over the main window; true when it ended
    /// with OK. False without the main window controller.
    virtual bool run() = 0;
    /// Ends the dialog with that result.
    virtual void end(int32_t result) = 0;

    int32_t loopCount() const { return loopCount_; }
    float speed() const { return speed_; }
    void setLoopCount(int32_t count) { loopCount_ = count; }
    void setSpeed(float speed) { speed_ = speed; }

    /// The values of the run.
    struct LoopParameters {
        int32_t loopCount = 1;
        float speed = 1.0f;
    };
    static LoopParameters& loopParameters();

protected:
    TpActionsController() = default;

private:
    int32_t loopCount_ = 1;
    float speed_ = 1.0f;
};

/// Runs the dialog with the two values and copies them back (unchanged
/// unless the user pressed OK); true for OK.
bool runLoopParameters(int32_t& loopCount, float& speed);
