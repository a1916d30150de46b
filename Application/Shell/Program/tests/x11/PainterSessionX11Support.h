// What the painter's sessions share: pen strokes through the pen injection
// source, the file chooser typed into by keys, and the tour's pictures of
// the screen. Defined beside the first session (PainterSessionX11Test.cpp).
#pragma once

#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace painterSession {

struct PenPoint {
    double x, y;
    int pressure; // 0..1023
    int tiltX, tiltY;
};

// A stroke of the pen through the points: it comes near and hovers, touches
// and moves with the points' pressure and tilt, lifts and leaves.
void penStroke(int device, const std::vector<PenPoint>& points, bool eraser = false);

// A straight stroke whose pressure and tilt rise to the middle and fall
// again; `wobble` pixels of zigzag across its way.
std::vector<PenPoint> swell(POINT from, POINT to, int steps = 80, double wobble = 0);

// The keys open a file chooser; the path is typed into it (replacing what
// its name field holds) and Enter pressed. True when all was typed.
bool throughChooser(std::initializer_list<UINT> keys, const std::string& path);
// The same with the chooser opened by what `open` does (a menu's pick, say).
bool throughChooserOpenedBy(const std::function<void()>& open, const std::string& path);

// The channels of a screen pixel (0xRRGGBB).
inline int red(uint32_t p) {
    return int((p >> 16) & 0xFF);
}
inline int green(uint32_t p) {
    return int((p >> 8) & 0xFF);
}
inline int blue(uint32_t p) {
    return int(p & 0xFF);
}

// A shown top-level window of that caption, or null.
HWND shownWindowCalled(const std::u16string& caption);

// A left-button drag between two screen points inside a modal dialog's
// loop, each move taken by the program before the next.
void dragInDialog(HWND dialog, POINT from, POINT to);

// The picture (0xAARRGGBB, rows top down) written as a PNG, atomically.
bool savePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h);

// The tour: a picture of the screen at each step, halved, as PNG.
class Tour {
public:
    // The pictures go to the folder named by PAINTER_TOUR_DIR (the
    // README's docs/tour/ when the tour is made), else to the session's
    // own folder.
    void begin(const std::string& fallback);
    // The box of the screen, halved by averaging each 2 x 2 block, as the
    // next numbered picture of that name.
    void picture(const char* name, const RECT& box);
    // The numbering goes on from `count` (a session of several processes).
    void continueFrom(int count) { count_ = count; }

private:
    std::string folder_;
    int count_ = 0;
};

} // namespace painterSession
