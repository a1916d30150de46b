#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The options of this start that the command line gave: the test
/// recording to play back and the picture to save afterwards, the canvas
/// and window sizes of playback, the playback speed and how often to play.
/// A non-empty test recording puts the program into test playback mode.
///
/// Test playback reports how it went in `exitStatus` (0 when the recording
/// played and the picture, if asked for, was saved; 1 when the recording
/// could not be loaded; 2 when an action failed; 3 when the picture was not
/// saved), which becomes the process's exit status.
///
/// One process-wide record, made on first use, living until exit.
/// Threads: UI thread.
class TpStartupOptions {
public:
    static constexpr int32_t kDefaultWidth = 1680;
    static constexpr int32_t kDefaultHeight = 1050;

    /// Exit statuses of test playback.
    enum ExitStatus : int32_t {
        ExitOk = 0,
        ExitRecordingNotLoaded = 1,
        ExitActionFailed = 2,
        ExitPictureNotSaved = 3,
    };

    static TpStartupOptions& instance();

    bool hasTestRecording() const { return !testRecordingPath.isEmpty(); }
    /// Plays the test recording: the canvas gets the playback size and is
    /// fitted into the view, the recording is loaded and played `loopCount`
    /// times at `playbackSpeed` (not at all for 0 or less, so that nothing
    /// is saved), the picture is saved when asked for (a name without an
    /// extension in the default format, TIFF, with ".tif" added), and
    /// "\nElipseTime=<seconds>\n" is printed (into the program's log unless
    /// a console was asked for). True when no picture was to be
    /// saved (the program then goes on into its message loop), false when
    /// one was (the run ends).
    bool runTestRecording();

    ktString::IString testRecordingPath;
    ktString::IString testSaveImagePath;
    int32_t canvasWidth = kDefaultWidth;
    int32_t canvasHeight = kDefaultHeight;
    int32_t windowHeight = kDefaultHeight;
    int32_t windowWidth = kDefaultWidth;
    float playbackSpeed = 1.0f;
    int32_t loopCount = 1;
    /// Whether a start with a window (no test recording) shows the
    /// start-up splash; tests that drive the window turn it off.
    bool splash = true;

    int32_t exitStatus = ExitOk;
};
