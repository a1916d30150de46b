#pragma once

#include "Application/Dialogs/TpProgressSource.h"
#include "Application/InkDocuments/ktKestraImporter.h"

#include <cstdint>

/// Paints a pen-ink document into the picture being opened. A long one
/// (`isLong`) is painted a slice of strokes at a time from the progress
/// dialog's idle ticks, so the dialog shows how far it is and its Cancel
/// stops the import between two strokes; a short one is painted at once.
/// Painting stays on the UI thread, as everything that paints through the
/// paint manager does.
/// Ownership: the caller's, for the length of `run`.
/// Threads: UI thread.
class TpPenInkImportRunner : public TpProgressSource {
public:
    explicit TpPenInkImportRunner(ktKestraImporter::Painter& painter);
    ~TpPenInkImportRunner() override;

    /// A document of this many strokes or pen positions or more gets the
    /// progress dialog.
    static constexpr int64_t kDialogStrokes = 1000;
    static constexpr int64_t kDialogPositions = 100000;
    static bool isLong(const ktKestraImporter::Painter& painter);

    /// Paints the document; true when every stroke was painted, false when
    /// the user cancelled.
    bool run();

    float progressValue() const override;
    bool isDone() const override;
    bool isCancellable() const override;
    ktString::IString title() const override;
    void cancel() override;

    /// One slice: strokes until about `kSliceMilliseconds` have passed (at
    /// least one), so that the dialog answers the user between slices.
    void paintSlice();
    static constexpr int kSliceMilliseconds = 60;

private:
    ktKestraImporter::Painter& painter_;
    bool cancelled_ = false;
};
