#pragma once

#include "Application/Document/TpSketchWindowController.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <memory>
#include <mutex>

namespace ktUtil {
class KeptThreadPool;
class WorkerTaskQueue;
} // namespace ktUtil

class TpSketchMenuCommands;
class TpWinWacomTouchDevice;
class TpWinWindowsTouchDevice;

/// The one application object: it registers the application-wide
/// preferences, loads the per-user settings files at start-up (copying the
/// earlier version's folder on a first start), builds the main window and
/// the first document, and at exit writes the settings back and takes the
/// window down. It owns the program's threads: the thread pools, installed
/// while it runs (the only threads that run the program's parts and
/// batches), started by `run` for the processors the process may use and
/// joined by `shutdown`.
///
/// Preferences (with the reset flags that restore them): "Pen Pressure
/// Multiplier" 1.0 (8), "Steady Stroke Smoothness" 0.2 (never), "Left
/// Handed" false (8, 16), "Enable Rotate Canvas" true (8), "Enable Brush
/// Resize Opacity" false (1), "Enable Color Brightness Saturation" true
/// (1), "Enable Color Brightness Only" false (1), "Enable Color Saturation
/// Only" false (1).
///
/// Lifetime: made by `instance`, deleted by `shutdown`.
/// Threads: UI thread; the lock guards the write of the preferences file.
class TpApplication final : public ktPreferenceResetEventHandler {
public:
    /// Makes the main window controller; null when it cannot be made.
    using WindowControllerFactory = std::unique_ptr<TpSketchWindowController> (*)();

    static TpApplication* instance();
    /// The object when it exists, else null.
    static TpApplication* existing();
    /// Replaces the factory of the main window controller (null: the
    /// platform's).
    static void setWindowControllerFactory(WindowControllerFactory factory);

    TpApplication(const TpApplication&) = delete;
    TpApplication& operator=(const TpApplication&) = delete;

    /// First start: copies the earlier version's data folder ("1.0") into
    /// the per-user data folder when that is missing or empty; then loads
    /// the preferences, the brush library (the factory's when the user has
    /// none) and the marker-colour presets.
    void init();
    /// Builds the windows and the first document, then plays the test
    /// recording (its result is the answer) or opens the file of the
    /// command line and shows the floating dialogs. False when the windows
    /// could not be built.
    bool run();
    /// Writes the settings back (only when `run` got as far as the windows),
    /// takes the windows down and deletes the object.
    void shutdown();

    TpSketchWindowController* getWindowController() const { return windowController_.get(); }
    /// The main menu's command object while the application runs, else null.
    TpSketchMenuCommands* menuCommands() const { return commandHandler_.get(); }
    /// Rotation of the canvas is on at this start and the OpenGL driver
    /// allows it.
    bool canRotateCanvas() const;
    /// With a window controller: opens the file. Before: keeps it for `run`.
    bool setFileToOpen(const ktString::IString& path);
    /// Saves the preferences to "userPreferences.xml" in the per-user data
    /// folder.
    bool writePreferences();
    bool hasRunStarted() const { return runStarted_; }
    /// The lock around the preferences file's write; code that changes
    /// preferences on another thread takes it too.
    std::mutex& preferencesLock() { return lock_; }

    void onPreferencesReset(int32_t kinds) override;
    void onPreferencesResetDone(int32_t kinds) override;

    /// Every floating panel at once (Tab, T): hides the panes, palettes,
    /// editors and pads that show and remembers which, or shows exactly
    /// those again.
    void togglePanels();
    void hidePanels();
    void showPanels();
    bool arePanelsShown() const { return panelsShown_; }

private:
    TpApplication();
    ~TpApplication();

    /// The canvas window's touch devices: the system's touch screen, then
    /// the pen tablet's touch surface; each is started in that order until
    /// one starts (the other stays idle).
    void createTouchDevices();
    void startTouchDevices();
    void deleteTouchDevices();

    /// Installs the thread pools and the task queue on them.
    void startThreads();
    /// Puts the built-in ones back, then ends the pools' workers (the
    /// background tasks' worker, a gallery folder's watcher) and joins them
    /// and the helpers.
    void stopThreads();

    std::mutex lock_;
    bool runStarted_ = false;
    std::unique_ptr<ktUtil::KeptThreadPool> threads_;
    std::unique_ptr<ktUtil::KeptThreadPool> backgroundThreads_;
    std::unique_ptr<ktUtil::WorkerTaskQueue> taskQueue_;
    std::unique_ptr<TpSketchMenuCommands> commandHandler_;
    std::unique_ptr<TpSketchWindowController> windowController_;
    std::unique_ptr<TpWinWindowsTouchDevice> windowsTouch_;
    std::unique_ptr<TpWinWacomTouchDevice> wacomTouch_;
    float* penPressureMultiplier_;
    float* steadyStrokeSmoothness_;
    bool* leftHanded_;
    bool* rotateCanvasEnabled_;
    bool* brushResizeOpacity_;
    bool* colorBrightnessSaturation_;
    bool* colorBrightnessOnly_;
    bool* colorSaturationOnly_;
    bool rotateCanvasAtStart_ = true;
    /// False when the user's brush library file was damaged and could not
    /// be kept aside: it is then not written over at exit.
    bool saveBrushPresets_ = true;
    ktString::IString fileToOpen_;
    /// False while `hidePanels` keeps the panels hidden; then what it hid:
    /// the editor windows by their number, the brush editor and the pads.
    bool panelsShown_ = true;
    bool editorWasShown_[8] = {};
    bool brushEditorWasShown_ = false;
    bool brushResizePadWasShown_ = false;
    bool colorPadWasShown_ = false;
    bool lagoonWasHidden_ = false;
};
