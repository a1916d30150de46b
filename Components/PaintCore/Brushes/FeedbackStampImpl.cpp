/*
 * Forwards each placement to the callback and leaves the pixels alone. Without a callback or a
 * source stamp nothing is reported, and render() still returns 0, as the callback's own result is
 * dropped.
 */
#include "Components/PaintCore/Brushes/FeedbackStampImpl.h"

#include "Components/PaintCore/Brushes/Stamp.h"

FeedbackStampImpl::FeedbackStampImpl(Stamp* stamp, PaintOps* softOps,
                                     StampFeedbackCallback callback)
    : SepILStampImpl(stamp, softOps), callback_(callback) {}

int FeedbackStampImpl::render(float x, float y, ImageBox* /*changed*/) {
    if (callback_ && sourceStamp())
        (void)callback_(x, y, sourceStamp()->radius(), sourceStamp()->opacity(),
                        sourceStamp()->aspect(), sourceStamp()->rotation());
    return 0;
}
