/*
 * Passes both factors and the stack number to scaleLayers on the worker thread, then marks the job
 * finished.
 */
#include "Application/Online/TpThreadedTaskScaleCanvas.h"

#include "Application/Actions/TpCanvasOperations.h"

TpThreadedTaskScaleCanvas::TpThreadedTaskScaleCanvas(float xScale, float yScale, int32_t layerStack)
    : xScale_(xScale), yScale_(yScale), layerStack_(layerStack) {}

void TpThreadedTaskScaleCanvas::run(ktUtil::TaskProgress* progress) {
    scaleLayers(xScale_, yScale_, layerStack_, progress);
    // Set last, once the layers are done; a job that sets no state counts as stopped early.
    progress->setState(0);
}

void TpThreadedTaskScaleCanvas::label(ktString::IString& text) const {
    text = u"Scaling...";
}

bool TpThreadedTaskScaleCanvas::wantsProgressDialog(const ktUtil::ProgressRange& range) const {
    return isLargeExtent(range, 4000.0, 2);
}
