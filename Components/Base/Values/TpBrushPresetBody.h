#pragma once

#include "Components/Base/Values/TpBrushParameters.h"

namespace ktXML {
class XMLWriter;
class SAXAttributes;
} // namespace ktXML

/// The per-brush body of a brush preset file: the empty elements that
/// describe one `TpBrushParameters` inside a `brush` (or `default`) element
/// that the preset store's envelope starts and ends.
///
/// Written in this order: `strokeParameters`, `brushParameters`,
/// `mediaType`, one `metaParameter` per extra parameter in name order, then
/// `personalized` when a personalised name or icon is set and `customBrush`
/// when the brush has a texture. Floats have six decimals, booleans are
/// "true" or "false", codes are written as their keys.
///
/// Each reader takes the attributes of one element and changes only the
/// fields of that element in the target (nothing for a null target). An
/// absent or unreadable number or boolean reads as the default of its
/// attribute; an unknown profile or media type key keeps the field, an
/// unknown stamp blend style reads as "normal". The `eraser` field is
/// neither written nor read.
/// Threads: the caller's.

/// Writes the body; true when every element was written.
bool writeBrushParameters(ktXML::XMLWriter& writer, const TpBrushParameters& parameters);

/// `strokeParameters`.
void readBrushStampParameters(const ktXML::SAXAttributes& attributes, TpBrushParameters* target);
/// `brushParameters`; a minimum radius above the maximum is exchanged with
/// it.
void readBrushStrokeParameters(const ktXML::SAXAttributes& attributes, TpBrushParameters* target);
/// `mediaType`.
void readBrushMediaType(const ktXML::SAXAttributes& attributes, TpBrushParameters* target);
/// One `metaParameter`, stored under its name in lower case.
void readMetaParameter(const ktXML::SAXAttributes& attributes, TpBrushParameters* target);
/// `personalized`.
void readBrushName(const ktXML::SAXAttributes& attributes, TpBrushParameters* target);
/// `customBrush`; without a `name` the older `texturePath` gives the name.
void readBrushType(const ktXML::SAXAttributes& attributes, TpBrushParameters* target);
/// The reader of the body element of that name (without regard to case),
/// run on the target; false, with nothing read, for any other element.
bool readBrushBodyElement(const ktString::IString& name, const ktXML::SAXAttributes& attributes,
                          TpBrushParameters* target);
