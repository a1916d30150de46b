#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The lagoon: the picture in a corner of the canvas with its twelve hot
/// spots (seven marking-menu buttons, the colour and tool indicators, the
/// notification button and the undo and redo buttons). Where each hot spot
/// lies is written in a small layout text of entries such as
/// "Hotspot[MM2]=(131,87)" (centre x, y from the picture's bottom-left,
/// radius 25 unless given) and "Offset[MM5]=(0,0)"; the readers below take
/// a text that the caller has upper-cased and a name.
/// Threads: UI thread.
class TpSketchLagoon {
public:
    /// The hot spots by index, in the order the layouts are applied.
    static constexpr int32_t kHotSpotCount = 12;
    static const char16_t* const kHotSpotNames[kHotSpotCount];

    /// The four layouts the program carries: the full lagoon and the nub,
    /// for a right-handed and a left-handed user.
    static const char16_t* const kRightHandedLayout;
    static const char16_t* const kLeftHandedLayout;
    static const char16_t* const kRightHandedNubLayout;
    static const char16_t* const kLeftHandedNubLayout;

    /// The first "HOTSPOT[name]=" entry with two or three numbers: true
    /// with its centre and radius (25 when not given); false, leaving the
    /// outputs as they are, when there is none.
    static bool readHotSpot(const ktString::IString& text, const ktString::IString& name,
                            int32_t& x, int32_t& y, int32_t& r);
    /// The same, doubled, for the double-resolution pictures.
    static bool readHotSpotScaled(const ktString::IString& text, const ktString::IString& name,
                                  int32_t& x, int32_t& y, int32_t& r);
    /// The first "OFFSET[name]=" entry with exactly two numbers; the
    /// outputs are 0 when there is none.
    static bool readOffset(const ktString::IString& text, const ktString::IString& name, int32_t& x,
                           int32_t& y);
    static bool readOffsetScaled(const ktString::IString& text, const ktString::IString& name,
                                 int32_t& x, int32_t& y);
};
