#pragma once

/// The about box of the Help menu: the product banner, name, version,
/// build and the legal notices, shown modally over the main window. The
/// platform's controller owns the dialog; a controller serves one showing
/// and is deleted after it.
///
/// Threads: UI thread.
class TpAboutBoxController {
public:
    virtual ~TpAboutBoxController();
    TpAboutBoxController(const TpAboutBoxController&) = delete;
    TpAboutBoxController& operator=(const TpAboutBoxController&) = delete;

    /// Enables or disables the dialog window, bringing it to the front when
    /// enabling.
    virtual void enable(bool enable) = 0;
    /// Shows the dialog modally over the main window; nothing without the
    /// main window controller.
    virtual void run() = 0;
    /// Ends the dialog with OK.
    virtual void close() = 0;

protected:
    TpAboutBoxController() = default;
};

/// Makes the platform's about box controller, runs it and deletes it; the
/// controller is `showingAboutBox` meanwhile.
void showAboutBox();
/// The about box being shown, or null.
TpAboutBoxController* showingAboutBox();
