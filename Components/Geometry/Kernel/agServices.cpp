/*
 * Holds the single service table, value-initialised so each entry starts null.
 */
#include "Components/Geometry/Kernel/agServices.h"

AG_SERVICES ag_services{};
