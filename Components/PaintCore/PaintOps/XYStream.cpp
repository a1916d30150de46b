/*
 * Gives the position stream base its out-of-line destructor; there is no state to release.
 */
#include "Components/PaintCore/PaintOps/XYStream.h"

XYStream::~XYStream() = default;
