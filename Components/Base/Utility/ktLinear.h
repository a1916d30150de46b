#pragma once

/// The whole linear maths in one include: tolerances, points and vectors,
/// boxes and intervals, lines, planes and frames, transforms and root
/// finding.
#include "Components/Base/Utility/ktLinearBox.h"
#include "Components/Base/Utility/ktLinearLine.h"
#include "Components/Base/Utility/ktLinearMatrix.h"
#include "Components/Base/Utility/ktLinearRoots.h"
#include "Components/Base/Utility/ktLinearTolerance.h"
#include "Components/Base/Utility/ktLinearVector.h"
