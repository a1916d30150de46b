/*
 * Anchors the abstract group's virtual destructor in one source file.
 */
#include "Components/Base/Utility/ktUndoGroup.h"

namespace ktUndo {

Group::~Group() = default;

} // namespace ktUndo
