#pragma once

#include <cstdint>

class TpSketchWindowController;

/// The "PaintCore Info" diagnostic window: the page cache's hit ratio,
/// hits and misses, the memory the paint core holds and the counts of
/// images, refreshed on demand ("Force Update"), each refresh counted.
/// The portable part gathers the numbers; the platform part shows them.
/// Threads: UI thread; the counters it reads are atomic.
class TpPaintCoreInfoController {
public:
    TpPaintCoreInfoController() = default;
    virtual ~TpPaintCoreInfoController();
    TpPaintCoreInfoController(const TpPaintCoreInfoController&) = delete;
    TpPaintCoreInfoController& operator=(const TpPaintCoreInfoController&) = delete;

    /// Makes the window (hidden) over the window controller's main window;
    /// false without one.
    virtual bool create(TpSketchWindowController* windowController) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroyWindow() = 0;
    virtual void setHitRatio(float percent) = 0;
    virtual void setHits(uint32_t hits) = 0;
    virtual void setMisses(uint32_t misses) = 0;
    virtual void setCacheSize(uint32_t kilobytes) = 0;
    virtual void setMaxCacheSize(int32_t kilobytes) = 0;
    virtual void setMemoryImageCount(int32_t count) = 0;
    virtual void setPagedOut(int32_t kilobytes) = 0;
    virtual void setSmartImageCount(int32_t count) = 0;
    virtual void setUpdateCount(int32_t count) = 0;

    /// Counts itself, then shows the cache's numbers when there is a cache.
    void refresh();

    int32_t updateCount = 0;
};

/// Makes the window on first use, then shows and refreshes it.
void showPaintCoreInfo(TpSketchWindowController* windowController);
void hidePaintCoreInfo();
/// Ends the window and the controller (at shutdown).
void closePaintCoreInfo();
/// The current controller, null when none.
TpPaintCoreInfoController* currentPaintCoreInfo();
/// Makes the platform's controller; filled by the platform part.
TpPaintCoreInfoController* createPaintCoreInfoController();
