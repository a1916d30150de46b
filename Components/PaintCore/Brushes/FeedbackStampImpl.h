#pragma once

#include "Components/PaintCore/Brushes/SepILStampImpl.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

/// A renderer that paints nothing and reports every stamp placement (the
/// position as the paint operations pass it, and the stamp's radius,
/// opacity, aspect and rotation) to a callback.
class FeedbackStampImpl : public SepILStampImpl {
public:
    FeedbackStampImpl(Stamp* stamp, PaintOps* softOps, StampFeedbackCallback callback);

    /// Calls the callback; the box is left as it is; 0.
    int render(float x, float y, ImageBox* changed) override;

private:
    StampFeedbackCallback callback_;
};
