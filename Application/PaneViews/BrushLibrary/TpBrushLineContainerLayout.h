#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushItemInfo.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpBrushLayoutItem;
class TpBrushLineLayout;

/// The quick-access palette: a row of columns of brush icons, 1 pixel
/// apart. The records are shared out evenly (records / columns each, the
/// remainder not shown), so brush k lands in column k / perLine, slot
/// k mod perLine from the top. Its height, as the pane asks for it, is that
/// of four slots: the pane scrolls each column within it.
/// Threads: UI thread only.
class TpBrushLineContainerLayout : public ktUI::WindowLayout {
public:
    /// Named "BrushPane.Palette.BrushContainer"; lineCount (at least 1)
    /// columns "BrushPane.Palette.BrushLine1" ... Not laid out yet.
    TpBrushLineContainerLayout(const TpBrushItemInfoList& records, int lineCount);
    ~TpBrushLineContainerLayout() override;

    int lineCount() const { return lineCount_; }
    /// Replaces the array with the columns, left to right.
    void copyLines(ktDynArrayOf<TpBrushLineLayout*>& lines) const;
    /// columns x 40 + the gaps between them.
    int width() const;
    /// The height of four slots: 160.
    int height() const;
    ktUI::Rectangle bounds() const;
    /// The first slot showing the preset, columns from the left; null when
    /// none.
    TpBrushLayoutItem* findItem(int32_t presetId) const;
    void refreshLabels();
    /// Refills every column from its share of the records, split as at
    /// construction.
    void assignAll(const TpBrushItemInfoList& records);

private:
    ktDynArrayOf<TpBrushLineLayout*> lines_;
    int lineCount_;
};
