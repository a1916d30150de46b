#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include <cstdint>

/// A long piece of work (open, save, scale, rotate) run on the framework's
/// worker thread while the UI thread waits; it reports its extent and
/// progress through the record it is given, and the extent decides whether
/// the wait deserves the progress dialog.
///
/// Final states (those of the progress record): 0 finished, 1 failed after
/// the main work, 2 cancelled by the user, 3 nobody set one (the work
/// stopped early).
///
/// Ownership: the caller's; it must outlive `execute`.
/// Threads: `run` on the worker thread, the rest on the UI thread.
class TpThreadedTaskWithProgress {
public:
    TpThreadedTaskWithProgress() = default;
    virtual ~TpThreadedTaskWithProgress();
    TpThreadedTaskWithProgress(const TpThreadedTaskWithProgress&) = delete;
    TpThreadedTaskWithProgress& operator=(const TpThreadedTaskWithProgress&) = delete;

    /// The work, once, on the worker thread.
    virtual void run(ktUtil::TaskProgress* progress) = 0;
    /// The untranslated key of the dialog's caption ("Saving...").
    virtual void label(ktString::IString& text) const = 0;
    /// Whether work of that extent deserves the dialog; no by default.
    virtual bool wantsProgressDialog(const ktUtil::ProgressRange& range) const;
    /// Whether the user may cancel it; yes by default.
    virtual bool isCancellable() const;

    /// Runs the work and waits for it; the final state.
    int32_t execute();

    /// The extent rule of the jobs: (width / side) x height / side x count
    /// at least 1, in double arithmetic, with at least `minimumCount`
    /// layers.
    static bool isLargeExtent(const ktUtil::ProgressRange& range, double side,
                              int32_t minimumCount = 1);
};
