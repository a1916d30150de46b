#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/TpBrushParameters.h"

#include <cstdint>

namespace ktXML {
class XMLWriter;
}

/// One brush preset: its current parameter set (whose `cmdId` is the
/// preset id), the default set the brush editor shows beside it, its own
/// icon name ("palette_pencil" for a factory tool preset, empty where the
/// parameters name the icon) and its name (an English key of the string
/// table for factory presets, "Custom <id>" for the user's).
///
/// Shared by reference count: the library's lists and maps, every group
/// that shows it and the file reader's pending preset each hold one
/// reference (`retain`), and the last `release` deletes it. A new preset
/// has a count of 0. `ref`/`unref` are the same calls under the names
/// `kt::RefPtr` uses.
/// Threads: UI thread.
class TpBrushPreset {
public:
    TpBrushPreset();
    ~TpBrushPreset();
    TpBrushPreset(const TpBrushPreset&) = delete;
    TpBrushPreset& operator=(const TpBrushPreset&) = delete;

    void retain() { ++references_; }
    /// Deletes the preset when it held the last reference.
    void release();
    void ref() { retain(); }
    void unref() { release(); }
    int32_t referenceCount() const { return references_; }

    /// Copies the set into both the current and the default set.
    void setParameters(const TpBrushParameters& parameters);
    void setParameterPair(const TpBrushParameters& current, const TpBrushParameters& defaults);
    /// The preset id: the current set's `cmdId`.
    int32_t cmdId() const { return parameters.cmdId; }
    ktString::IString mediaTypeKey() const { return parameters.mediaTypeKey(); }
    void setName(const ktString::IString& text) { name = text; }
    /// Sets the current set's personalised name.
    void setPersonalName(const ktString::IString& text) { parameters.personalizedName = text; }

    /// A new preset (count 0) with copies of both sets, the icon name and
    /// the name.
    TpBrushPreset* clone() const;

    /// The name shown to the user, first that applies: the personalised
    /// name, the localised `name`, the localised "Do-It-Yourself Brush" for
    /// media type 23, the localised media type key.
    ktString::IString displayName() const;
    /// The localised kind of brush: the flood fills, blur and sharpen by
    /// media type, then marker, smear, eraser, smudge, Synthetic Paint and
    /// Colorless Blender by their flags and blend style, else "Standard".
    ktString::IString typeName() const;
    /// The file names of the preset's icon in its three states, first that
    /// applies: the personalised icon when the icon manager can show it;
    /// the texture's icon when the preset shows its texture and the manager
    /// can show that; the preset's own icon name; the palette icon of its
    /// media type (0 to 23; other types leave the outputs as they were).
    void iconNames(ktString::IString& normal, ktString::IString& hover,
                   ktString::IString& pressed) const;

    /// The `brush` element: the body of the current set, then `default`
    /// holding the body of the default set. False when a write failed.
    bool writeXml(ktXML::XMLWriter& writer) const;
    /// The body of one parameter set.
    static bool writeParameters(ktXML::XMLWriter& writer, const TpBrushParameters& parameters);

    TpBrushParameters parameters;
    TpBrushParameters defaultParameters;
    ktString::IString iconName;
    ktString::IString name;

private:
    int32_t references_ = 0;
};
