/*
 * Builds a row of five cells once; later refills change the names and visibility of those same
 * cells. Works fill the cells from the first, so the visible ones stand together at the start.
 */
#include "Application/Online/TpWorksLineLayout.h"

#include "Application/Online/TpWorksItemLayout.h"

using ktString::IString;

int worksLineWidth() {
    // 5 * (152 + 2) = 770, the 2 being a cell's margins of 1 on its left and right.
    return TpWorksLineLayout::kCells * (TpWorksItemLayout::kCellSize + 2);
}

TpWorksLineLayout::TpWorksLineLayout(const ktString::CString& name,
                                     const ktDynArrayOf<IString>& works)
    : ktUI::WindowLayout(name, Horizontal) {
    for (int i = 0; i < kCells; ++i) {
        const bool has = i < works.size();
        TpWorksItemLayout* cell = addItem("WorksItem", has ? works[i] : IString(u"Placeholder"));
        cell->setVisible(has);
    }
    update();
}

TpWorksLineLayout::~TpWorksLineLayout() = default;

TpWorksItemLayout* TpWorksLineLayout::addItem(const ktString::CString& itemName,
                                              const IString& work) {
    auto* cell = new TpWorksItemLayout(itemName, work);
    cell->setSize(TpWorksItemLayout::kCellSize, TpWorksItemLayout::kCellSize);
    cell->setMargins(1, 1, 1, 1);
    append(cell);
    items_.pushBack(cell);
    return cell;
}

void TpWorksLineLayout::setItems(const ktDynArrayOf<IString>& works) {
    for (int i = 0; i < kCells && i < items_.size(); ++i) {
        TpWorksItemLayout* cell = items_[i];
        if (i < works.size()) {
            // This sets the name alone; the thumbnail waits for the cell's refresh(). A cell
            // hidden below keeps its old name until clearItems.
            cell->setName(works[i]);
            cell->setVisible(true);
        } else {
            cell->setVisible(false);
        }
    }
    for (TpWorksItemLayout* cell : items_)
        cell->unsetPosition();
    update();
}

void TpWorksLineLayout::clearItems() {
    for (TpWorksItemLayout* cell : items_) {
        cell->clear();
        cell->setVisible(false);
    }
}

bool TpWorksLineLayout::isFull() const {
    // Cells fill from the first, so a visible fifth cell means the line has no gap.
    return items_.size() == kCells && items_[kCells - 1]->isVisible();
}

TpWorksItemLayout* TpWorksLineLayout::findItem(const IString& work) const {
    // Hidden cells are searched as well.
    for (TpWorksItemLayout* cell : items_)
        if (cell->name() == work)
            return cell;
    return nullptr;
}
