#pragma once

/// The canvas view's pan offset, zoom factor, rotation (degrees) and the
/// point (view pixels) about which zoom and rotation act, in the order the
/// main window's transform answer reads them.
struct ViewTransform {
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float zoom = 1.0f;
    float rotation = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
};

/// What the UI thread hands back when a gesture transform begins: the view's
/// transform at that moment (centre = the middle of the view) and whether
/// two fingers may turn the view.
struct TpGestureStartView {
    ViewTransform transform;
    bool rotationAllowed = false;
};
