/*
 * Anchors the abstract factory's virtual destructor in one translation unit.
 */
#include "Application/Actions/ktEventFactory.h"

ktEventFactory::~ktEventFactory() = default;
