/*
 * Gives the renderer base its out-of-line destructor, which leaves paintOps untouched.
 */
#include "Components/PaintCore/PaintOps/StampImpl.h"

StampImpl::~StampImpl() = default;
