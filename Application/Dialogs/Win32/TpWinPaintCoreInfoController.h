/*
 * Declares the Windows controller that passes paint core figures to a modeless dialog, whose
 * window `create` must make before `show` has something to display.
 */
#pragma once

#include "Application/Dialogs/TpPaintCoreInfoController.h"

#include <memory>

// A forward declaration is enough for the `unique_ptr` member as long as the constructor and
// destructor are defined where the dialog type is complete.
class TpWin32PaintCoreInfoDialog;

/// Shows the paint core's numbers in its dialog, which it owns.
/// Threads: UI thread.
class TpWinPaintCoreInfoController : public TpPaintCoreInfoController {
public:
    TpWinPaintCoreInfoController();
    ~TpWinPaintCoreInfoController() override;

    bool create(TpSketchWindowController* windowController) override;
    void show() override;
    void hide() override;
    void destroyWindow() override;
    void setHitRatio(float percent) override;
    void setHits(uint32_t hits) override;
    void setMisses(uint32_t misses) override;
    void setCacheSize(uint32_t kilobytes) override;
    void setMaxCacheSize(int32_t kilobytes) override;
    void setMemoryImageCount(int32_t count) override;
    void setPagedOut(int32_t kilobytes) override;
    void setSmartImageCount(int32_t count) override;
    void setUpdateCount(int32_t count) override;

    // The pointer is set in the constructor, so the reference holds as long as the controller
    // does; callers must not keep it longer.
    TpWin32PaintCoreInfoDialog& dialog() { return *dialog_; }

private:
    std::unique_ptr<TpWin32PaintCoreInfoDialog> dialog_;
};
