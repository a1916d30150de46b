/*
 * Keeps the time rule as one flag that each record overwrites; exactly 0.2 s is not slow.
 */
#include "Application/Tools/Canvas/TpSlowPreview.h"

namespace TpSlowPreview {
namespace {

bool gSlow = false;

} // namespace

bool isSlow() {
    return gSlow;
}

void record(double seconds) {
    gSlow = seconds > kSlowSeconds;
}

void reset() {
    gSlow = false;
}

} // namespace TpSlowPreview
