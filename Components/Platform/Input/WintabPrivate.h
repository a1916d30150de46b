#pragma once

#include "Components/Platform/Input/PenPointersPrivate.h"

/// The tablet facade's side of the pen translation: the translation tells
/// it of the pen devices and hands it every sample before it makes pointer
/// messages of it, so the facade's packets read the same samples.
/// Threads: called with the window core's lock held.
namespace PlatWintab {

void deviceAdded(int device, const PlatPen::Device& description);
void deviceRemoved(int device);
/// One sample of a declared device: a packet for the topmost enabled
/// context, announced to its window.
void penSample(const PlatPen::Sample& sample);

/// The orientation of a pen tilted by the angles (degrees toward +x, the
/// screen's right, and +y, its bottom): azimuth and altitude in tenths of
/// a degree.
void orientationOf(int tiltX, int tiltY, int32_t* azimuth, int32_t* altitude);

} // namespace PlatWintab
