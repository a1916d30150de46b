#pragma once

// A canvas view of a given size over a document stack of the test's own
// paint manager (with the application's host table, so guide stacks show
// in their target images), a tool manager of the test's own, the guide
// pictures as plain images of their real sizes, and a clock the test sets.

#include "Application/Document/TpLayerStackView.h"
#include "Application/Guides/TpSnapTool.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace guidetest {

class GuideToolManager : public TpSketchToolManager {
public:
    GuideToolManager() = default;
};

/// The test's clock, in seconds; `advanceClock` moves it on.
void setClock(double seconds);
void advanceClock(double seconds);

class GuideScope {
public:
    GuideScope(int32_t viewWidth, int32_t viewHeight);
    ~GuideScope();
    GuideScope(const GuideScope&) = delete;
    GuideScope& operator=(const GuideScope&) = delete;

    /// A pen event at a view point counted from the top (the guide's
    /// frame), as the canvas hands it on (y up).
    TpPenEvent penAtTop(float x, float yFromTop) const;
    /// The overlay showing the image: its corner (y up) and opacity; false
    /// when none shows it.
    bool overlayOf(ilImage* image, int32_t& x, int32_t& y, float& opacity) const;
    /// The overlays in drawing order.
    size_t overlayCount() const;

    /// The process's manager: the application's host table answers for it.
    PaintManager& manager;
    int32_t width, height;
    int32_t document = -1;
    TpSketchViewController controller;
    TpLayerStackView* view = nullptr;
    GuideToolManager* tools = nullptr;

private:
    std::vector<uint32_t> display_;
    ilImageRef displayImage_;
    TpLayerStackView::StackRenderer previousRenderer_ = nullptr;
};

/// The pen pressing, dragging to and lifting at view points counted from
/// the top; unless told otherwise each press comes a second after the one
/// before, so no two make a double tap.
struct GuidePen {
    GuideScope& scope;
    TpSnapTool& guide;
    bool ownClock = true;
    bool down(float x, float y);
    bool drag(float x, float y);
    void up(float x, float y);
};

/// The opacity of the overlay showing the image; -1 when none shows it.
float opacityOf(const GuideScope& scope, ilImage* image);

/// Counts the pixels of a 4-channel image whose alpha is above the
/// threshold, inside a box (x, y up, w, h).
int32_t coveredPixels(ilImage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                      int threshold = 0);

} // namespace guidetest
