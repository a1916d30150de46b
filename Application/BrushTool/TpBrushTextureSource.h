#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class PaintParams;
class TpBrushParameters;

/// The stamp texture of a brush. A brush names its texture by file name
/// (`customBrushName`); the file is looked for in the textures installed
/// beside the program, then in the user's textures. A "shape" texture
/// (`customBrushType`) shapes each stamp: its first channel is the share of
/// paint at each point (0 none, 255 all). Any other texture paints its
/// colours.
///
/// Only bare file names are textures: a name with a folder in it, "." or
/// "..", read from a preset file or a recording, is treated as missing, so
/// no file outside the texture folders is ever read. A missing or
/// unreadable texture leaves the brush painting without one.
/// Threads: UI thread.

/// The brush's texture as the paint source it calls for: a "shape" as
/// source 1 (one channel), any other as source 2. Nothing for a brush
/// without a texture or whose texture cannot be read.
void setBrushTextureSource(const TpBrushParameters& parameters, PaintParams& paint);

/// The picture as the paint source of its type: "shape" (any case) a new
/// one-channel image of its first channel as source 1, any other the
/// picture itself as source 2. Nothing for a null picture.
void setBrushTextureSource(PaintParams& paint, ilImage* image, const ktString::IString& type);

/// A new one-channel memory picture (`ilDKMemoryImg`, rows packed) of the
/// image's first channel, whatever its channels; null for an empty image
/// or one that cannot be read.
ilImageRef firstChannelOf(ilImage* image);

/// The texture file's picture, or null.
ilImageRef loadBrushTexture(const ktString::IString& name);
