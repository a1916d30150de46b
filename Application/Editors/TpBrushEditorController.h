#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>

class TpBrushEditorPort;

/// The rules of the floating "Brush Properties" editor. It edits the live
/// record of the current brush preset while the user paints: every change
/// is clamped, written into the preset library and applied to the brush
/// tool at once, so the next stroke uses it. It keeps the record as loaded
/// (Cancel) and the factory record (Reset); ordinary brushes show up to
/// three meta-parameter sliders, a do-it-yourself brush (media type 23) the
/// full set of stamp and stroke controls.
///
/// It owns no window: everything it shows goes through the abstract view
/// operations, which the window side implements. Everything it asks of the
/// program goes through its port (not owned; it must outlive the editor).
/// Threads: UI thread.
class TpBrushEditorController : public ktPreferenceResetEventHandler {
public:
    static constexpr int32_t kMediaFloodFill = 10;
    static constexpr int32_t kMediaFloodFillAll = 11;
    static constexpr int32_t kMediaBlur = 12;
    static constexpr int32_t kMediaSharpen = 13;
    static constexpr int32_t kMediaCustom = 23;
    /// The largest brush radius of the system (the paint core's stamps).
    static constexpr float kMaxBrushRadius = 255.0f;

    /// Why a change was refused while capturing (`showCaptureModeMessage`).
    enum CaptureReason { SwitchBrush = 0, CloseDialog = 1, ResetBrush = 2, ExportBrush = 3 };

    explicit TpBrushEditorController(TpBrushEditorPort* port);
    virtual ~TpBrushEditorController();
    TpBrushEditorController(const TpBrushEditorController&) = delete;
    TpBrushEditorController& operator=(const TpBrushEditorController&) = delete;

    /// The Capture check box is ticked.
    virtual bool isCaptureOn() const = 0;
    bool isColorlessBlenderTip() const;
    bool isNuvexTip() const;
    bool isSmudgeBlend() const;
    bool isAcrylicBlend() const;
    bool isColorlessBlend() const;
    bool isMarkerBlend() const;
    /// The paint colour changed: the preview and a shape icon follow it.
    virtual void onColorChanged(const ktColor& color, int32_t source);

    // View operations.
    virtual bool attachToWindow(void* parent) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    virtual void destroyWindow() = 0;
    virtual void setBrushName(const ktString::IString& text) = 0;
    /// False when the image cannot be loaded.
    virtual bool setBrushIcon(const ktString::IString& fileName) = 0;
    virtual void showEditButton(bool visible) = 0;
    virtual void refreshPreview() = 0;
    virtual void refreshPreviewAndShape() = 0;
    /// The meta-parameter page with `count` sliders (0..3).
    virtual void showParameterCount(int32_t count) = 0;
    virtual void layoutCustomPage() = 0;
    virtual void setParameterRange(int32_t index, float min, float max, float step) = 0;
    virtual void setParameterSlider(int32_t index, float value) = 0;
    virtual void setParameterLabel(int32_t index, const ktString::IString& text) = 0;
    virtual void setWetnessLabel(int32_t index, const ktString::IString& text) = 0;
    virtual void showMaxRadius(float v) = 0;
    virtual void showMinRadius(float v) = 0;
    virtual void showMaxOpacity(float v) = 0;
    virtual void showMinOpacity(float v) = 0;
    virtual void showSquish(float v) = 0;
    virtual void showAngle(float v) = 0;
    virtual void showSpacing(float v) = 0;
    virtual void showSpacingNoise(float v) = 0;
    virtual void showOpacityJitter(float v) = 0;
    virtual void showRadiusJitter(float v) = 0;
    virtual void showHueJitter(float v) = 0;
    virtual void showSaturationJitter(float v) = 0;
    virtual void showLightnessJitter(float v) = 0;
    virtual void showRotationJitter(float v) = 0;
    virtual void enableWetness(bool on) = 0;
    virtual void showWetness(float v) = 0;
    virtual void selectEdge(int32_t index) = 0;
    virtual void showRotateToStroke(bool on) = 0;
    /// "texture" selects "Shape + Colors" (1), anything else "Shape" (0).
    virtual void selectTextureKind(const ktString::IString& type) = 0;
    /// Also enables the texture list to match.
    virtual void setCaptureChecked(bool on) = 0;
    virtual void setColorlessBlenderChecked(bool on) = 0;
    virtual void setMaxRadiusRange(float min, float max) = 0;
    virtual void setMinRadiusRange(float min, float max) = 0;
    virtual void setMaxOpacityRange(float min, float max) = 0;
    virtual void setMinOpacityRange(float min, float max) = 0;
    virtual void setSquishRange(float min, float max) = 0;
    virtual void setAngleRange(float min, float max) = 0;
    virtual void setSpacingRange(float min, float max) = 0;
    virtual void setSpacingNoiseRange(float min, float max) = 0;
    virtual void setOpacityJitterRange(float min, float max) = 0;
    virtual void setRadiusJitterRange(float min, float max) = 0;
    virtual void setHueJitterRange(float min, float max) = 0;
    virtual void setSaturationJitterRange(float min, float max) = 0;
    virtual void setLightnessJitterRange(float min, float max) = 0;
    virtual void showColorSection(bool on) = 0;
    virtual void setRotationJitterRange(float min, float max) = 0;
    virtual void setWetnessRange(float min, float max) = 0;
    virtual void addEdgeItem(const ktString::IString& text) = 0;
    /// Adds unless an item of that text is there.
    virtual void addTextureKindItem(const ktString::IString& text) = 0;
    /// Removes the item of that text when there.
    virtual void removeTextureKindItem(const ktString::IString& text) = 0;
    virtual int32_t selectedTextureKind() const = 0;
    /// Writes the brush as a single-brush file: an archive for a "zip"
    /// path, else XML with the texture copied beside it. False when nothing
    /// was written.
    virtual bool exportBrush(const ktString::IString& path);

    /// Fills the ranges and lists once, when the window is made.
    void initControls();
    /// Takes the brush tool's current preset: its live record (also kept
    /// for Cancel) and its factory record (for Reset).
    void loadFromCurrentBrush();
    /// Writes the edited record into the library and chooses the preset
    /// again; every setter ends with it.
    void applyToCurrentBrush();
    /// Shows the edited record. Unless forced, a hidden editor only
    /// refreshes its meta-parameter slots.
    void reloadControls(bool force);
    void saveChanges();
    void revertChanges();
    void resetToDefaults();

    // The custom page: each clamps, stores, applies and shows the value.
    void setMaxRadius(float v);
    void setMinRadius(float v);
    void setMaxOpacity(float v);
    void setMinOpacity(float v);
    void setSquish(float v);
    void setAngle(float v);
    void setSpacing(float v);
    void setSpacingNoise(float v);
    void setOpacityJitter(float v);
    void setRadiusJitter(float v);
    void setHueJitter(float v);
    void setSaturationJitter(float v);
    void setLightnessJitter(float v);
    void setRotationJitter(float v);
    /// `wetness` of a marker-blend brush, `strength` of a smudge, acrylic or
    /// colourless one (both when both hold); applies even when neither.
    void setWetness(float v);
    /// 0 Soft, 1 Solid, 2 Hard.
    void setEdgeIndex(int32_t index);
    static int32_t edgeIndexForProfile(int32_t profile);
    void setRotateToStroke(bool on);
    void setColorlessBlender(bool on);

    // What the brush-resize and flood-fill tools drive.
    float parameterValue(int32_t index);
    float parameterRange(int32_t index);
    void setParameterValue(int32_t index, float value, bool refresh);
    void beginSizeEdit();
    void endSizeEdit();

    // Capture from the canvas.
    void setCaptureMode(int32_t kind);
    void cancelCapture();
    void finishCapture();
    void startNewCustomTexture();
    void showCaptureModeMessage(int32_t reason);
    static const char16_t* captureModeMessage(int32_t reason);

    void updateNuvexLibraryState();
    /// `exportBrush`, through the sandbox folder when the platform confines
    /// the program.
    bool exportBrushFile(const ktString::IString& path);
    /// "Edit...": asks the brush's name and icon in the personalisation
    /// dialog and applies what changed.
    void personalize();
    /// The name without the characters a brush name may not hold (control
    /// characters).
    static ktString::IString keepAllowedNameCharacters(const ktString::IString& text);

    int32_t currentBrushId() const { return currentBrushId_; }
    const TpBrushParameters& editedParameters() const { return edited_; }
    float radiusLinkRatio() const { return radiusLinkRatio_; }
    float opacityLinkRatio() const { return opacityLinkRatio_; }

protected:
    TpBrushEditorPort* port() const { return port_; }
    TpBrushParameters& edited() { return edited_; }

private:
    void showMetaParameter(int32_t index, float value);
    void refreshMetaSlots();
    void reloadCustomPage();
    void reloadMetaPage();
    void reloadIcon();
    void showDefaultIcon();
    TpBrushMetaParameter* metaSlot(int32_t index);
    ktString::IString text(const char16_t* english) const;

    TpBrushEditorPort* port_;
    int32_t currentBrushId_ = 0;
    /// The brush in use is a preset's (else the starting brush is edited).
    bool editsPreset_ = true;
    TpBrushParameters edited_;
    TpBrushParameters saved_;
    TpBrushParameters defaults_;
    float radiusLinkRatio_ = 0.0f;
    float opacityLinkRatio_ = 0.0f;
    bool linkSizes_ = false;
    const char16_t* metaParameterNames_[3] = {nullptr, nullptr, nullptr};
    ktString::IString metaParameterLabels_[3];
};

// The program's editor: made on first use and kept until
// `destroyBrushEditor`. The window side defines them.

/// A new editor of this platform over the live port; null when memory runs
/// out. The caller owns it.
TpBrushEditorController* createBrushEditorController();
/// The editor, made on first use over the main window and loaded from the
/// current brush; null when it cannot be made.
TpBrushEditorController* getBrushEditorController();
/// The editor when it was made, else null.
TpBrushEditorController* existingBrushEditorController();
/// Shows the editor (made over `parent`, an HWND, on first use; the main
/// window when null) with the current brush loaded.
void showBrushEditor(void* parent);
/// Hides it (capture ends); the brush pane shows in its place.
void hideBrushEditor();
bool isBrushEditorShown();
void destroyBrushEditor();
/// After a brush change: an open capture is cancelled and the editor
/// reloads the current brush.
void refreshBrushEditor();
/// The brush tool finished a capture from the canvas.
void brushCaptureFinished();
