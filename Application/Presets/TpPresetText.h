#pragma once

#include "Components/Base/Utility/ktString.h"

/// Text helpers of the brush presets.

/// The text after the first "palette_" in it, or the whole text without
/// one ("palette_Soft_round_brush" -> "Soft_round_brush").
ktString::IString stripPaletteIconPrefix(const ktString::IString& text);

/// The text without its less-than and greater-than signs, double quotes,
/// apostrophes and ampersands, the other characters kept in order. Names
/// the user gives presets and sets pass through it.
ktString::IString removeXmlSpecialChars(const ktString::IString& text);
