#pragma once

#include "Components/Base/Values/TpBrushParameters.h"

#include <cstdint>

/// The factory brushes: one template record per media type, the factory
/// default of each media type built from its template and its meta
/// parameters, the 54 built-in do-it-yourself brushes (ids 201 to 254), a
/// fixed pen that the guides and the simple sketch window paint with, and
/// the record that holds a recorded stroke's brush while it is replayed.
///
/// The templates, the pen and the replay record are built on their first
/// use (never during static initialisation, whose order across libraries is
/// not fixed) and live until exit. Only the replay writes the replay
/// record; the others are constant. None of the builders sets `cmdId`: the
/// preset library gives each preset its id.
/// Threads: UI thread.

/// The template of media types -1 to 13 and 20 to 22 (built with the
/// explicit-value constructor: no jitter, wetness, strength and blending 1,
/// no meta parameters). Every other type answers a default-constructed
/// record. The pencil template (0) is the brush in use until one is chosen.
const TpBrushParameters& brushTemplate(int32_t mediaType);

/// The guides' and simple sketch window's pen: radius 1.4, opacity 0.35 to
/// 0.4, media type 1, every flag off.
const TpBrushParameters& fixedPenBrushParameters();

/// The brush of the stroke being replayed; written by the replay alone.
TpBrushParameters& replayBrushParameters();

/// The factory default of a media type: for -1 to 13 and 20 to 22 its
/// template with the factory meta parameters (and the marker's saturation
/// scaling, the smudge family's stamp texture) run through
/// `applyMetaParameters`. Every other type gives a default-constructed
/// record through `applyMetaParameters` (the first pencil row).
TpBrushParameters defaultBrushParameters(int32_t mediaType);

/// The built-in do-it-yourself brush of an id from 201 to 254: media type
/// 23, its explicit stamp values, meta parameters, icon and texture (as a
/// "shape"), `useTextureIcon` false; its meta parameters are not applied.
/// Any other id gives the pencil default relabelled as media type 23 with
/// texture type "shape" and `useTextureIcon` false.
TpBrushParameters doItYourselfBrushParameters(int32_t id);

/// Holds the meta parameters of a record read from outside (a preset file,
/// a recording) to what a stamp can take: a value that is not a number
/// takes the factory value of its name for the media type (or is dropped
/// where the factory has none); every value, bound and step is held
/// within the factory bounds of its name, or, for a name the factory does
/// not know, within its own finite bounds and +-1e6. True when anything
/// changed.
bool limitMetaParameters(TpBrushParameters& p);

/// The marker nib brush of a media type from 14 to 19, whose stamp values
/// are the first row of its size table (so applying its meta parameters to
/// a fresh record changes nothing). Any other type gives the pencil default.
TpBrushParameters markerNibBrushParameters(int32_t mediaType);
