/*
 * Cuts a flat list of brush records into equal runs, one per column, and passes lookups, label
 * refreshes and refills on to the columns. Construction and refilling use the same cut, so a
 * record index keeps its slot as long as the list's length stays the same.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushLineContainerLayout.h"

#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"

namespace {

/// Records [line x perLine, line x perLine + perLine) of the list.
TpBrushItemInfoList lineShare(const TpBrushItemInfoList& records, int line, int perLine) {
    // Nothing here checks the range: callers pass perLine as size / columns, which keeps the last
    // index inside the list.
    TpBrushItemInfoList share;
    share.reserve(perLine);
    for (int i = line * perLine; i < line * perLine + perLine; ++i)
        share.pushBack(records[i]);
    return share;
}

} // namespace

TpBrushLineContainerLayout::TpBrushLineContainerLayout(const TpBrushItemInfoList& records,
                                                       int lineCount)
    : ktUI::WindowLayout("BrushPane.Palette.BrushContainer", Horizontal),
      lineCount_(lineCount < 1 ? 1 : lineCount) {
    // Whole-number division: 14 records in 3 columns give 4 each, and records 12 and 13 get no
    // slot. The count was raised to at least 1 above, so this never divides by zero.
    const int perLine = records.size() / lineCount_;
    for (int s = 0; s < lineCount_; ++s) {
        ktString::CString name;
        (void)name.format("%s%d", "BrushPane.Palette.BrushLine", s + 1);
        auto* line = new TpBrushLineLayout(name, lineShare(records, s, perLine));
        line->setMargins(s > 0 ? 1 : 0, 0, 0, 0);
        append(line);
        lines_.pushBack(line);
    }
}

TpBrushLineContainerLayout::~TpBrushLineContainerLayout() = default;

void TpBrushLineContainerLayout::copyLines(ktDynArrayOf<TpBrushLineLayout*>& lines) const {
    lines = lines_;
}

int TpBrushLineContainerLayout::width() const {
    const int count = lines_.size();
    // Three columns take 3 x 40 + 2 = 122 pixels. lines_[0] exists because at least one column is
    // made.
    return count * lines_[0]->itemSize() + count - 1;
}

int TpBrushLineContainerLayout::height() const {
    return int(lines_[0]->topRect().height());
}

ktUI::Rectangle TpBrushLineContainerLayout::bounds() const {
    return ktUI::Rectangle(0, 0, width(), height());
}

TpBrushLayoutItem* TpBrushLineContainerLayout::findItem(int32_t presetId) const {
    for (TpBrushLineLayout* line : lines_)
        if (TpBrushLayoutItem* item = line->findItem(presetId))
            return item;
    return nullptr;
}

void TpBrushLineContainerLayout::refreshLabels() {
    for (TpBrushLineLayout* line : lines_)
        line->refreshLabels();
}

void TpBrushLineContainerLayout::assignAll(const TpBrushItemInfoList& records) {
    const int perLine = records.size() / lines_.size();
    for (int s = 0; s < lines_.size(); ++s)
        lines_[s]->assignAll(lineShare(records, s, perLine));
}
