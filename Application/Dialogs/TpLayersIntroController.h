#pragma once

/// The layers introduction: a window that explains the layer tools, shown
/// the first time the layer pane opens in a run of the program while the
/// preference "Display Layers Introduction" (default true) is on. The
/// window side is a subclass; `instance` answers the program's one.
///
/// Whoever opens the layer pane asks `isIntroChanged`: when it is set they
/// clear it and call `show` if `isIntroEnabled`. The flag starts set at
/// every start of the program and is set again when the preference changes,
/// so the introduction shows at most once per run unless the preference
/// changes.
/// Lifetime: from the first `instance` call to process exit.
/// Threads: UI thread only.
class TpLayersIntroController {
public:
    TpLayersIntroController();
    virtual ~TpLayersIntroController();
    TpLayersIntroController(const TpLayersIntroController&) = delete;
    TpLayersIntroController& operator=(const TpLayersIntroController&) = delete;

    /// The program's introduction, made on the first call.
    static TpLayersIntroController& instance();

    bool isIntroEnabled() const { return *showIntro_; }
    /// A value other than the preference's sets the changed flag; the
    /// preference takes the value.
    void setShowIntro(bool show);
    bool isIntroChanged() const { return introChanged_; }
    void setIntroChanged(bool changed) { introChanged_ = changed; }
    /// What the opening of the layer pane does: when the flag is set it is
    /// cleared and the introduction shown if it is enabled. True when it
    /// was shown.
    bool showOnPaneOpening();

    virtual void show() = 0;
    virtual void hide() {}
    virtual void destroyWindow() {}
    /// Whether the window is on the screen; false without one.
    virtual bool isShown() const { return false; }

private:
    bool* showIntro_;
    bool introChanged_ = true;
};
