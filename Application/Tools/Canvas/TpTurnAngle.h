#pragma once

/// The direction of (x, y) seen from the centre of a turn (cx, cy), in
/// degrees clockwise from straight down the y axis (atan2 of x over y),
/// for the turn drags of the view and of the layer; 0 within the dead zone
/// of 5 pixels about the centre, where a pen's smallest move would swing
/// the angle round. Threads: any.
float turnAngleAbout(float cx, float cy, float x, float y);
