#pragma once

#include "Application/Online/TpThreadedTaskWithProgress.h"

/// Turns every layer of the current stack a quarter on the worker thread
/// (the layer work of the rotate-canvas command). The dialog shows for two
/// layers or more from 16,000,000 pixels summed over them; there is no
/// cancel, a half-turned canvas cannot be left.
/// Ownership: the caller's. Threads: built and read on the UI thread, run
/// on the worker.
class TpThreadedTaskRotateCanvas : public TpThreadedTaskWithProgress {
public:
    explicit TpThreadedTaskRotateCanvas(bool clockwise);

    void run(ktUtil::TaskProgress* progress) override;
    void label(ktString::IString& text) const override;
    bool wantsProgressDialog(const ktUtil::ProgressRange& range) const override;
    bool isCancellable() const override { return false; }

    /// Whether the layers were turned.
    bool succeeded() const { return succeeded_; }

private:
    bool clockwise_;
    bool succeeded_ = false;
};
