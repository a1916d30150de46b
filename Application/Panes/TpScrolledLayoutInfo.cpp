/*
 * Destroying a record leaves the layout it points to alone.
 */
#include "Application/Panes/TpScrolledLayoutInfo.h"

TpScrolledLayoutInfo::~TpScrolledLayoutInfo() = default;
