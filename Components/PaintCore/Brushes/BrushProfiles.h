#pragma once

#include "Components/PaintCore/PaintOps/ProfileSelection.h"

class GenericFunction;

/// The eight built-in brush profiles and the factory that turns a profile
/// record of the paint parameters into a profile function.
///
///   0  polynomial 1 + 1.42525 r^2 - 7.01 r^3 + 4.587 r^4 (the default)
///   1  spline through six points falling from 1 to about 0.0025
///   2-4 solid, hardness 0.9, 0.95, 0.99
///   5-7 linear: two ringed profiles and a comb of 21 points
/// Threads: the painting thread (the table is filled on first use).

/// Record index (0..7) of the built-in table; an all-zero record for any
/// other index.
ProfileRecord builtInProfile(int32_t index);

/// A new function (no reference held) from the record, or null when the
/// record cannot make one: a polynomial of more than 8 coefficients, a
/// solid record of more than one value, a spline or linear record of more
/// than 31 points, a negative count, or an unknown kind.
///
/// A solid record's hardness depends on the brush size: with v its value
/// and m = meanRadius in pixels, c = 8 when v > 0.98, else m / 255 x 6 + 2,
/// and the hardness is v x (m / (c x 255) + 1 - 1 / c), so small brushes
/// get a softer edge (v x (1 - 1 / c) at m = 0, v at m = 255).
GenericFunction* createProfile(const ProfileRecord& record, float meanRadius);

/// The profile of a selection: index 8 uses its custom record, 0..7 the
/// built-in one, anything else makes none.
GenericFunction* createProfileFromSelection(const ProfileSelection& selection, float meanRadius);
