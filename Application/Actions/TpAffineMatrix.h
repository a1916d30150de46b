#pragma once

/// A 2 x 3 affine matrix of the plane, {a b tx; c d ty}: x' = a x + b y + tx,
/// y' = c x + d y + ty. The identity when built. A plain value of six floats.
struct TpAffineMatrix {
    float a = 1.0f, b = 0.0f, tx = 0.0f;
    float c = 0.0f, d = 1.0f, ty = 0.0f;

    void setIdentity() { *this = TpAffineMatrix(); }
    bool isIdentity() const { return *this == TpAffineMatrix(); }
    /// All six values exactly equal.
    bool operator==(const TpAffineMatrix& other) const = default;
};
