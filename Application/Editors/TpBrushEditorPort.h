#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/TpBrushParameters.h"

#include <cstdint>

/// What the brush editor asks of the rest of the program: the brush tool
/// (its current preset, re-selecting it, capture mode), the preset library
/// (the live record of a preset, its factory record, its name), the tool
/// manager, the icon files, and the neighbours that follow a brush change
/// (brush pane, brush palette, pen pressure dialog, marker-colour library).
/// The program installs the live port; tests give the editor a fake, so the
/// editor's rules are checked without a canvas.
/// Threads: UI thread.
class TpBrushEditorPort {
public:
    virtual ~TpBrushEditorPort() = default;

    // The brush tool.
    virtual int32_t currentBrushId() const = 0;
    /// Chooses the preset again, so the brush tool and the paint core take
    /// its record as it is now.
    virtual void selectBrushPreset(int32_t id) = 0;
    /// 0 off, 1 capture a shape, 2 a shape with its colours.
    virtual void setCaptureMode(int32_t kind) = 0;
    /// Whether the brush in use is the current preset's; until a preset is
    /// chosen it is the starting brush, which no preset holds.
    virtual bool isPresetInUse() const { return true; }
    /// The brush in use, and a record made the brush in use without
    /// touching any preset.
    virtual TpBrushParameters brushInUse() const { return parameters(currentBrushId()); }
    virtual void setBrushInUse(const TpBrushParameters& parameters) {
        storeParameters(currentBrushId(), parameters);
        selectBrushPreset(currentBrushId());
    }

    // The preset library. Unknown ids answer default records and empty names.
    virtual bool hasPreset(int32_t id) const = 0;
    virtual TpBrushParameters parameters(int32_t id) const = 0;
    virtual TpBrushParameters defaultParameters(int32_t id) const = 0;
    /// Writes the preset's live record.
    virtual void storeParameters(int32_t id, const TpBrushParameters& parameters) = 0;
    virtual ktString::IString displayName(int32_t id) const = 0;
    /// The flood fill or fill-all-layers pseudo brush.
    virtual bool isFloodFill(int32_t id) const = 0;

    // The tool manager.
    virtual void commitToolEdits() = 0;
    virtual void suspendCurrentTool() = 0;

    // Icon files: the path of an icon name (empty when there is none), the
    // icon of a record's media type, a texture's palette icon; and the shape
    // icons of a texture made again in the brush tool's colour.
    virtual ktString::IString iconFile(const ktString::IString& iconName) = 0;
    virtual ktString::IString defaultIconFile(const TpBrushParameters& parameters) = 0;
    virtual ktString::IString textureIconFile(const ktString::IString& textureName) = 0;
    virtual void makeShapeIcons(const ktString::IString& textureName) = 0;

    // The neighbours.
    virtual void refreshPenPressureDialog() = 0;
    /// The brush pane shows (`attach`: docked to the sketch window) while
    /// keeping the editor; nothing when the pane interface is off.
    virtual void showBrushPane(bool attach, bool keepEditor) = 0;
    /// The floating brush palette hears whether the editor shows; nothing
    /// when the palette interface is off or has no palette.
    virtual void updateBrushPalette(bool editorShown) = 0;
    /// Whether the brush is a colourless-blender marker nib.
    virtual void setColorlessBlenderState(bool on) = 0;
    /// The paint core rebuilds the stamp renderer of the current stack.
    virtual void refreshStampRenderer() = 0;
    /// The marking menus take the preset's command (its name and icons) as
    /// the preset library gives it now.
    virtual void refreshMarkingMenuCommand(int32_t id) = 0;
    /// A warning box with one OK button.
    virtual void showWarning(const ktString::IString& text) = 0;
    /// Asks whether an existing, different file at the path may be
    /// replaced.
    virtual bool mayReplaceFile(const ktString::IString& path) = 0;
    /// The text through the program's string table.
    virtual ktString::IString localized(const char16_t* english) = 0;

protected:
    TpBrushEditorPort() = default;
    TpBrushEditorPort(const TpBrushEditorPort&) = default;
    TpBrushEditorPort& operator=(const TpBrushEditorPort&) = default;
};
