/*
 * Gives the abstract clipboard interface its out-of-line destructor; platform classes do the
 * copying and pasting.
 */
#include "Application/Shell/TpClipboard.h"

TpClipboard::~TpClipboard() = default;
