#pragma once

#include "Application/Editors/TpBrushEditorPort.h"

/// The brush editor's port onto the running program: the brush selection
/// and its capture switch, the preset library's live and factory records,
/// the tool manager, the brush pane, and the program's message boxes and
/// string table.
/// Lifetime: one for the process (`brushEditorLivePort`). Threads: UI thread.
class TpBrushEditorLivePort : public TpBrushEditorPort {
public:
    int32_t currentBrushId() const override;
    bool isPresetInUse() const override;
    TpBrushParameters brushInUse() const override;
    void setBrushInUse(const TpBrushParameters& parameters) override;
    void selectBrushPreset(int32_t id) override;
    void setCaptureMode(int32_t kind) override;
    bool hasPreset(int32_t id) const override;
    TpBrushParameters parameters(int32_t id) const override;
    TpBrushParameters defaultParameters(int32_t id) const override;
    void storeParameters(int32_t id, const TpBrushParameters& parameters) override;
    ktString::IString displayName(int32_t id) const override;
    bool isFloodFill(int32_t id) const override;
    void commitToolEdits() override;
    void suspendCurrentTool() override;
    ktString::IString iconFile(const ktString::IString& iconName) override;
    ktString::IString defaultIconFile(const TpBrushParameters& parameters) override;
    ktString::IString textureIconFile(const ktString::IString& textureName) override;
    void makeShapeIcons(const ktString::IString& textureName) override;
    void refreshPenPressureDialog() override;
    void showBrushPane(bool attach, bool keepEditor) override;
    void updateBrushPalette(bool editorShown) override;
    void setColorlessBlenderState(bool on) override;
    void refreshStampRenderer() override;
    void refreshMarkingMenuCommand(int32_t id) override;
    void showWarning(const ktString::IString& text) override;
    bool mayReplaceFile(const ktString::IString& path) override;
    ktString::IString localized(const char16_t* english) override;

    /// The main window's handle (an HWND), null before it exists.
    void* mainWindow() const;

    /// Who hears whether the brush is a colourless-blender nib: the
    /// marker-colour library, which sits above the editors and so is
    /// reached through the program's set-up. Null: nobody.
    void setColorlessBlenderListener(void (*listener)(bool on)) {
        colorlessBlenderListener_ = listener;
    }

private:
    void (*colorlessBlenderListener_)(bool on) = nullptr;
};

TpBrushEditorLivePort& brushEditorLivePort();
