#pragma once

/// One report of one finger, copied by value from the touch source to the
/// gesture recognisers.
struct TouchContact {
    static constexpr int kDown = 0;
    static constexpr int kMoved = 1;
    static constexpr int kUp = 2;

    /// The finger's id as the source gives it.
    int id = 0;
    /// kDown, kMoved or kUp.
    int state = kDown;
    /// Canvas-view pixels, y from the bottom edge.
    float x = 0.0f;
    float y = 0.0f;
    /// Millimetres on the touch surface.
    float physicalX = 0.0f;
    float physicalY = 0.0f;
    /// The contact's size (pixels of the contact rectangle, or millimetres
    /// on a pad); -1 when the source gives none.
    float width = -1.0f;
    float height = -1.0f;
    /// The source trusts the touch as a real finger.
    bool confident = false;
    /// Seconds on the source's own stopwatch.
    double time = 0.0;
};
