#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The words of the brush model: the name of each media type, the sliders
/// the brush editor shows for a type, and the text beside a slider's value
/// (for the pencil with the pencil grade its size stands for). Every label
/// and name is an English text looked up in the "Localizable" string table
/// of the current language, so it shows as itself where no translation
/// exists.
/// Threads: UI thread (the resource manager's).

/// The user's name of a media type: 0 to 13 and 23 have one; every other
/// type, including -1 and the marker nibs and smudge family, gives an empty
/// text.
ktString::IString mediaTypeDisplayName(int32_t mediaType);

/// The meta parameter key (lower case) that slider 0, 1 or 2 of the brush
/// editor edits for the media type, with its localised label written to
/// `label`; null, with `label` untouched, when the type has no such slider.
/// The do-it-yourself type (23) has a single "Size:" slider; -1 and any type
/// outside -1..23 have none.
const char16_t* metaParameterSlider(int32_t mediaType, int32_t slider, ktString::IString& label);

/// The text shown beside a slider's value, by its key (compared without
/// regard to case):
///
///     "size"                      one decimal in the user's notation
///                                 (the pencil: "2B/2.1")
///     "flow", "opacity", "hardness", "smear_amount", "smudge_strength",
///     "smudge_blending"           the value as a whole percentage, "95%"
///     "slant"                     whole degrees, "120°"
///     "wetness"                   two decimals with a point, "1.00"
///     any other                   one decimal with a point, "20.0"
///
/// A null key gives an empty text.
ktString::IString formatMetaParameterValue(int32_t mediaType, const char16_t* key, float value);

/// The pencil grade ("4H", "2H", "HB", "2B" ... "14B") whose part of the
/// pencil's size range holds `size`; a size on a boundary takes the softer
/// grade.
const char16_t* pencilGradeName(float size);

/// The boundary between rows i-1 and i of the pencil's size table (i from 1
/// to 10): halfway between their keys. 0 outside that range.
float pencilGradeBoundary(int32_t row);
