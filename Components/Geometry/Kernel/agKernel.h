#pragma once

/// The whole geometry kernel in one include.
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agMatrix.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
