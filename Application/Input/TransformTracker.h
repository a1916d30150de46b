#pragma once

#include "Application/Input/TouchContact.h"
#include "Application/Input/ViewTransform.h"

/// The view transform two fingers make from where they were when the
/// transform began: the zoom follows their distance, the angle their turn
/// (snapped to 0 and 180 within 3 degrees; held at the view's own angle
/// when turning is not allowed), and the offset keeps the canvas point under
/// the first finger under it.
class TransformTracker {
public:
    /// The zoom limit of the view, filled by the program (none by default).
    static void (*&zoomClamp())(float& zoom);

    /// Starts from the view as the UI thread handed it back and the fingers'
    /// current contacts.
    void begin(const TpGestureStartView& view, const TouchContact& a, const TouchContact& b);
    /// True when the transform for fingers at a and b differs from the one
    /// posted last by more than 2 px of offset, 1 % of zoom or 1 degree; it
    /// then becomes the last posted.
    bool update(float ax, float ay, float bx, float by);
    /// Within 2 px, 1 % and 1 degree.
    static bool nearlyEqual(const ViewTransform& last, const ViewTransform& now);

    ViewTransform start;
    ViewTransform current;
    ViewTransform lastPosted;
    float startPointA[2] = {0.0f, 0.0f};
    float startPointB[2] = {0.0f, 0.0f};
    float startDistance = 0.0f;
    bool rotationAllowed = false;
};
