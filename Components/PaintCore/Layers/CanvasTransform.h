#pragma once

struct ImageBox;

/// The view transform of a layer stack: pan (tx, ty), zoom (sx, sy) and a
/// rotation in degrees about a centre (cx, cy), with the inverse scales,
/// sines and cosines cached by update(). A plain record of 15 floats copied
/// whole; the layer moves carry one too.
///
/// Forward (stack + origin to view), rotated:
///     view = R(rotation) ((x sx - tx, y sy - ty) - c) + c
/// unrotated: view = (x sx + cx - tx, y sy + cy - ty). The inverse undoes
/// the rotated form for any centre; the unrotated forms are each other's
/// inverse when the centre is (0, 0), which is where views keep it while
/// the rotation is 0.
/// Threads: a value; any thread.
struct CanvasTransform {
    float tx = 0, ty = 0;
    float sx = 1, sy = 1;
    float cx = 0, cy = 0;
    float rotation = 0;
    // Derived by update().
    float invSx = 1, invSy = 1;
    float sinR = 0, cosR = 1;
    float sinMinusR = 0, cosMinusR = 1;
    // Carried with the record, not used by the mapping.
    float extra1 = 0, extra2 = 0;

    /// The identity: offsets, centre, rotation and extras 0, scales 1; then
    /// update.
    void reset();
    /// Recomputes the inverse scales (0 for a zero scale) and the sines and
    /// cosines of the rotation.
    void update();
    /// Sets both scales, then update.
    void setScale(float x, float y) {
        sx = x;
        sy = y;
        update();
    }
    /// Maps a point forward in place; noRotation skips the rotation step.
    /// The third argument is ignored.
    void apply(float* x, float* y, int unused = 0, bool noRotation = false) const;
    /// Maps a point back in place.
    void applyInverse(float* x, float* y, int unused = 0, bool noRotation = false) const;
    /// Maps a box forward without rotation: mode 0 scales x, nx by sx and
    /// y, ny by sy; mode 2 does so only when sx < 1; other modes do not
    /// scale. Then the pan is subtracted from x and y, and the four values
    /// are rounded half away from zero. z and nz stay.
    void mapBox(ImageBox* box, int mode) const;
    /// The reverse of mapBox: pan added first, then the inverse scales.
    void unmapBox(ImageBox* box, int mode) const;
};

static_assert(sizeof(CanvasTransform) == 15 * sizeof(float), "15 floats, copied whole");
