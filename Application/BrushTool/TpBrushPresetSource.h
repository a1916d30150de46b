#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/TpBrushParameters.h"

#include <cstdint>

/// What the brush tool asks of the brush presets, by preset id: the
/// parameters of a preset (copies, so a preset deleted while it is the
/// current brush frees nothing the tool still reads), its name and icons,
/// the sets and the quick group it steps through, and which ids are the
/// flood fill pseudo-brushes. The preset library implements it and the
/// program installs it; the brush tool never links the library.
///
/// Unknown ids never fail: they answer the default parameter set, empty
/// names, -1 or false.
/// Threads: UI thread.
class TpBrushPresetSource {
public:
    virtual ~TpBrushPresetSource() = default;

    virtual bool hasPreset(int32_t id) const = 0;
    /// The preset's current and default parameter sets.
    virtual TpBrushParameters getParameters(int32_t id) const = 0;
    virtual TpBrushParameters getDefaultParameters(int32_t id) const = 0;
    virtual ktString::IString displayName(int32_t id) const = 0;
    /// The file names of the preset's icon in its three states; untouched
    /// for an unknown id.
    virtual void iconNames(int32_t id, ktString::IString& normal, ktString::IString& hover,
                           ktString::IString& pressed) const = 0;

    virtual int32_t groupCount() const = 0;
    virtual ktString::IString groupName(int32_t index) const = 0;
    /// The number of presets of a set, and the id at a position of it (0 <=
    /// pos < count); 0 for a bad index.
    virtual int32_t presetCount(int32_t index) const = 0;
    virtual int32_t cmdIdAt(int32_t index, int32_t pos) const = 0;
    /// The first set holding the id, or -1.
    virtual int32_t groupIndexOf(int32_t id) const = 0;
    virtual int32_t quickGroupCount() const = 0;
    /// The id at a position of the quick group (0 <= pos < count).
    virtual int32_t quickGroupAt(int32_t pos) const = 0;

    virtual bool isFloodFill(int32_t id) const = 0;
    virtual bool isFloodFillAll(int32_t id) const = 0;

    /// The preset's current set takes a texture saved under a new name (a
    /// capture from the canvas); nothing for an unknown id.
    virtual void setTextureName(int32_t id, const ktString::IString& name) = 0;

protected:
    TpBrushPresetSource() = default;
    TpBrushPresetSource(const TpBrushPresetSource&) = default;
    TpBrushPresetSource& operator=(const TpBrushPresetSource&) = default;
};

/// The source the brush tool asks, or null before the program installs one.
TpBrushPresetSource* brushPresetSource();
/// Installs the source (not owned; null removes it).
void installBrushPresetSource(TpBrushPresetSource* source);
