#pragma once

#include "Application/Online/TpThreadedTaskWithProgress.h"

/// Resamples every layer of a stack on the worker thread (the layer work of
/// the image-size command). The dialog shows for two layers or more from
/// 16,000,000 pixels summed over them; a half-scaled canvas cannot be
/// left, so there is no cancel.
/// Ownership: the caller's. Threads: built on the UI thread, run on the
/// worker.
class TpThreadedTaskScaleCanvas : public TpThreadedTaskWithProgress {
public:
    /// `layerStack` -2 is the current stack.
    TpThreadedTaskScaleCanvas(float xScale, float yScale, int32_t layerStack);

    void run(ktUtil::TaskProgress* progress) override;
    void label(ktString::IString& text) const override;
    bool wantsProgressDialog(const ktUtil::ProgressRange& range) const override;
    bool isCancellable() const override { return false; }

private:
    float xScale_;
    float yScale_;
    int32_t layerStack_;
};
