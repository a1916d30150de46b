/*
 * Paints an imported pen-and-ink drawing, either in one go when it is short or in timed slices
 * behind a modal progress dialog. For a long one, run() puts an idle task on the list and opens
 * the dialog, which reads progress and cancels through this runner. Both the painting and the
 * cancel flag feed isDone(), which ends the slices.
 */
#include "Application/Shell/Program/TpPenInkImportRunner.h"

#include "Application/Dialogs/Win32/TpWinProgressController.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/TpSketchWindowController.h"

#include "Components/Base/Utility/ktUtilIdleTask.h"

#include <chrono>
#include <memory>

namespace {

// The slices run from the dialog's timer ticks through the idle-task list.
class PenInkImportSlices : public ktUtil::IdleTask {
public:
    // Holds only a reference, so the runner must outlive the task's stay on the list; run()
    // removes it before returning.
    explicit PenInkImportSlices(TpPenInkImportRunner& runner) : runner_(runner) {}
    void onIdle() override {
        runner_.paintSlice();
        if (runner_.isDone())
            setDone();
    }

private:
    TpPenInkImportRunner& runner_;
};

} // namespace

TpPenInkImportRunner::TpPenInkImportRunner(ktKestraImporter::Painter& painter)
    : painter_(painter) {}

TpPenInkImportRunner::~TpPenInkImportRunner() = default;

bool TpPenInkImportRunner::isLong(const ktKestraImporter::Painter& painter) {
    // Reaching either limit is enough, so a few strokes with very many positions also get the
    // dialog.
    return painter.strokeCount() >= kDialogStrokes || painter.positionCount() >= kDialogPositions;
}

bool TpPenInkImportRunner::run() {
    if (!isLong(painter_)) {
        painter_.paintAll();
        return true;
    }
    TpSketchViewController::BusyScope busy;
    // This reference keeps the task alive through the modal loop, so that it can still be removed
    // afterwards.
    kt::RefPtr<ktUtil::IdleTask> slices(new PenInkImportSlices(*this));
    ktUtil::IdleTasks& idle = ktUtil::IdleTasks::instance();
    idle.add(slices);
    std::unique_ptr<TpWinProgressController> dialog(createProgressController());
    if (dialog) {
        dialog->task = this;
        (void)dialog->runModal(TpSketchWindowController::current());
    }
    idle.remove(slices);
    // Without a window to own the dialog the rest is painted here.
    if (!cancelled_)
        painter_.paintAll();
    return !cancelled_;
}

void TpPenInkImportRunner::paintSlice() {
    if (isDone())
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kSliceMilliseconds);
    // The clock is read after painting, so every slice makes some progress, though a slow step can
    // overrun the time.
    while (painter_.paintSome(1) && Clock::now() < end) {
    }
}

float TpPenInkImportRunner::progressValue() const {
    // A drawing without strokes reports 1 instead of dividing by zero; 50 of 200 strokes gives
    // 0.25.
    const int64_t total = painter_.strokeCount();
    return total > 0 ? float(double(painter_.strokesPainted()) / double(total)) : 1.0f;
}

bool TpPenInkImportRunner::isDone() const {
    return cancelled_ || painter_.isFinished();
}

bool TpPenInkImportRunner::isCancellable() const {
    return !isDone();
}

ktString::IString TpPenInkImportRunner::title() const {
    return ktString::IString(u"Opening...");
}

void TpPenInkImportRunner::cancel() {
    // Only sets the flag: a slice already running finishes its time, and the next one returns at
    // once.
    cancelled_ = true;
}
