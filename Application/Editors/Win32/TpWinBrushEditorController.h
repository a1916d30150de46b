#pragma once

#include "Application/Editors/TpBrushEditorController.h"

#include <memory>

class TpWin32BrushEditorDialog;

/// The brush editor on this platform: the view operations of the editor
/// shown on the floating "Brush Properties" window.
/// Ownership: the editor's global holder (see `getBrushEditorController`).
/// Threads: UI thread.
class TpWinBrushEditorController : public TpBrushEditorController {
public:
    explicit TpWinBrushEditorController(TpBrushEditorPort* port);
    ~TpWinBrushEditorController() override;

    TpWin32BrushEditorDialog* dialog() const { return dialog_.get(); }

    bool isCaptureOn() const override;
    /// `parent` is the main window's handle (an HWND); the window is made
    /// modeless over it. False without a parent or when it cannot be made.
    bool attachToWindow(void* parent) override;
    void show() override;
    void hide() override;
    bool isShown() const override;
    void destroyWindow() override;
    void setBrushName(const ktString::IString& text) override;
    bool setBrushIcon(const ktString::IString& fileName) override;
    void showEditButton(bool visible) override;
    void refreshPreview() override;
    void refreshPreviewAndShape() override;
    void showParameterCount(int32_t count) override;
    void layoutCustomPage() override;
    void setParameterRange(int32_t index, float min, float max, float step) override;
    void setParameterSlider(int32_t index, float value) override;
    void setParameterLabel(int32_t index, const ktString::IString& text) override;
    void setWetnessLabel(int32_t index, const ktString::IString& text) override;
    void showMaxRadius(float v) override;
    void showMinRadius(float v) override;
    void showMaxOpacity(float v) override;
    void showMinOpacity(float v) override;
    void showSquish(float v) override;
    void showAngle(float v) override;
    void showSpacing(float v) override;
    void showSpacingNoise(float v) override;
    void showOpacityJitter(float v) override;
    void showRadiusJitter(float v) override;
    void showHueJitter(float v) override;
    void showSaturationJitter(float v) override;
    void showLightnessJitter(float v) override;
    void showRotationJitter(float v) override;
    void enableWetness(bool on) override;
    void showWetness(float v) override;
    void selectEdge(int32_t index) override;
    void showRotateToStroke(bool on) override;
    void selectTextureKind(const ktString::IString& type) override;
    void setCaptureChecked(bool on) override;
    void setColorlessBlenderChecked(bool on) override;
    void setMaxRadiusRange(float min, float max) override;
    void setMinRadiusRange(float min, float max) override;
    void setMaxOpacityRange(float min, float max) override;
    void setMinOpacityRange(float min, float max) override;
    void setSquishRange(float min, float max) override;
    void setAngleRange(float min, float max) override;
    void setSpacingRange(float min, float max) override;
    void setSpacingNoiseRange(float min, float max) override;
    void setOpacityJitterRange(float min, float max) override;
    void setRadiusJitterRange(float min, float max) override;
    void setHueJitterRange(float min, float max) override;
    void setSaturationJitterRange(float min, float max) override;
    void setLightnessJitterRange(float min, float max) override;
    void showColorSection(bool on) override;
    void setRotationJitterRange(float min, float max) override;
    void setWetnessRange(float min, float max) override;
    void addEdgeItem(const ktString::IString& text) override;
    void addTextureKindItem(const ktString::IString& text) override;
    void removeTextureKindItem(const ktString::IString& text) override;
    int32_t selectedTextureKind() const override;
    /// A preference reset of the brush group (or the whole interface)
    /// shows or hides the window as the restored preference says and puts
    /// it back in its place.
    void onPreferencesReset(int32_t flags) override;

private:
    std::unique_ptr<TpWin32BrushEditorDialog> dialog_;
};
