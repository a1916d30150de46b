#pragma once

#include <cstdint>

// ImageMagick's flood fill behind a plain interface: its headers name
// things our image library names too, so they stay in one source file.

struct MagickFillScene;

/// ImageMagick fills of the pixels (4 bytes each, red first), which must
/// outlive the scene.
MagickFillScene* makeMagickFillScene(const uint32_t* pixels, int32_t width, int32_t height);
/// Seconds one FloodfillPaintImage takes on a fresh image of the pixels, from
/// the seed with the colour distance of the tolerance (0..1 of the range).
double timeMagickFill(MagickFillScene* scene, int32_t x, int32_t y, float tolerance);
/// The pixels (4 bytes each, red first) after one such fill, into `out`.
void magickFillPixels(MagickFillScene* scene, int32_t x, int32_t y, float tolerance, uint32_t* out);
/// Ends ImageMagick (its temporary files go with it).
void endMagickFill();
