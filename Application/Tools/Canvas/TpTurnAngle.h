#pragma once

/// The direction of (x, y) seen from the centre of a turn (cx, cy), in
/// degrees clockwise from straight down the y axis (atan2 of x over y),
/// for the turn drags of the view, the layer and the selection; 0 within
/// the dead zone of 5 pixels about the centre, where a pen's smallest move
/// would swing the angle round. A pixel is 1 / pixelsPerUnit of the units
/// the points come in: the view's and the layer's drags count their own
/// units, the selection's drag counts view pixels at the view's zoom. The
/// differences and the distance are taken in double precision.
/// Threads: any.
float turnAngleAbout(float cx, float cy, float x, float y, double pixelsPerUnit = 1.0);
