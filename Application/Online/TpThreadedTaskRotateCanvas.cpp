/*
 * Turns the layers through rotateLayers on the worker thread, then records success and final state
 * 0 for the waiting caller.
 */
#include "Application/Online/TpThreadedTaskRotateCanvas.h"

#include "Application/Actions/TpCanvasOperations.h"

TpThreadedTaskRotateCanvas::TpThreadedTaskRotateCanvas(bool clockwise) : clockwise_(clockwise) {}

void TpThreadedTaskRotateCanvas::run(ktUtil::TaskProgress* progress) {
    rotateLayers(clockwise_, progress);
    succeeded_ = true;
    progress->setState(0);
}

void TpThreadedTaskRotateCanvas::label(ktString::IString& text) const {
    text = u"Rotating...";
}

bool TpThreadedTaskRotateCanvas::wantsProgressDialog(const ktUtil::ProgressRange& range) const {
    // Two layers of 4000 x 2000 give 1 x 0.5 x 2 = 1.0, just enough for the dialog.
    return isLargeExtent(range, 4000.0, 2);
}
