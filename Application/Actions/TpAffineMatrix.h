#pragma once

struct CanvasTransform;

/// A 2 x 3 affine matrix of the plane, {a b tx; c d ty}: x' = a x + b y + tx,
/// y' = c x + d y + ty. The identity when built. A plain value of six floats,
/// row by row: element (row r, column k) is value r * 3 + k.
///
/// The factories and the product answer fresh values, so two results of the
/// same factory can be held side by side. All arithmetic is single precision
/// except the turn's angle (see `rotationAbout`).
/// Threads: a value; any thread.
struct TpAffineMatrix {
    float a = 1.0f, b = 0.0f, tx = 0.0f;
    float c = 0.0f, d = 1.0f, ty = 0.0f;

    void setIdentity() { *this = TpAffineMatrix(); }
    /// False when any value is a NaN.
    bool isIdentity() const { return *this == TpAffineMatrix(); }
    /// All six values exactly equal; a NaN on either side makes it false.
    bool operator==(const TpAffineMatrix& other) const = default;

    /// Element access; rows 0..1, columns 0..2 (anything else reads 0 and
    /// writes nothing).
    float get(int row, int column) const;
    void set(int row, int column, float value);
    /// The six values row by row.
    void toArray(float out[6]) const;

    /// The product this x other: `other` is applied first.
    TpAffineMatrix operator*(const TpAffineMatrix& other) const;
    /// Maps a point in place.
    void apply(float& x, float& y) const;
    /// Maps a direction in place (the translation left out).
    void applyToVector(float& x, float& y) const;

    static TpAffineMatrix translation(float tx, float ty);
    /// The turn by `degrees` (counter-clockwise with y up) about (cx, cy).
    /// The angle goes to radians in double precision through the float
    /// nearest 1/180; its cosine and sine are then rounded to floats.
    static TpAffineMatrix rotationAbout(float cx, float cy, float degrees);
    /// The scaling by (sx, sy) about (cx, cy).
    static TpAffineMatrix scaleAbout(float cx, float cy, float sx, float sy);

    /// Takes the matrix apart: the lengths of its two columns, the turn in
    /// degrees (the one `rotationAbout` built, for angles in (-180, 180] and
    /// positive scales) and the image of the origin.
    static void decompose(const TpAffineMatrix& m, float& sx, float& sy, float& degrees, float& tx,
                          float& ty);
    /// The matrix as the paint core's transform record: the decomposed
    /// scales and turn about (0, 0), offset at the image of the origin,
    /// updated. A fresh record on every call.
    static CanvasTransform toCanvasTransform(const TpAffineMatrix& m);
};
