/*
 * Lays a list of works out in lines of five and keeps the column at least as high as its minimum.
 * Lines are kept and reused: clearAll hides them, and setItems fills and shows them from the
 * first, adding lines when the groups outnumber them. Both end in relayout, which works the filler
 * out anew from the visible lines, so visibility must be settled before it runs.
 */
#include "Application/Online/TpWorksLineGroupLayout.h"

#include "Application/Online/TpWorksItemLayout.h"
#include "Application/Online/TpWorksLineLayout.h"
#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Components/UI/ktUIColor.h"

using ktString::IString;

namespace {

// The works in groups of five, in order; a last group may be shorter.
ktDynArrayOf<ktDynArrayOf<IString>> worksGroupsOfFive(const ktDynArrayOf<IString>& works) {
    // Twelve works give groups of 5, 5 and 2; an empty list gives no group and so no line.
    ktDynArrayOf<ktDynArrayOf<IString>> groups;
    for (int i = 0; i < works.size(); i += TpWorksLineLayout::kCells) {
        ktDynArrayOf<IString> group;
        for (int j = i; j < works.size() && j < i + TpWorksLineLayout::kCells; ++j)
            group.pushBack(works[j]);
        groups.pushBack(group);
    }
    return groups;
}

} // namespace

TpWorksLineGroupLayout::TpWorksLineGroupLayout(const ktString::CString& name,
                                               const ktDynArrayOf<IString>& works,
                                               int minimumHeight)
    : ktUI::WindowLayout(name, Vertical), minimumHeight_(minimumHeight) {
    auto* look = new TpPaneGenericItemRep("WorksLineGroupRep");
    kt::RefPtr<ktUI::Color> grey(new ktUI::Color(246, 246, 246, 255));
    look->setColors(grey.get(), grey.get(), grey.get(), grey.get());
    setRep(look);
    for (const ktDynArrayOf<IString>& group : worksGroupsOfFive(works))
        addLine(group);
    updateFiller();
    update();
}

TpWorksLineGroupLayout::~TpWorksLineGroupLayout() = default;

TpWorksLineLayout* TpWorksLineGroupLayout::addLine(const ktDynArrayOf<IString>& works) {
    ktString::CString name;
    name.format("%s.%d", "WorksLine", lines_.size());
    auto* line = new TpWorksLineLayout(name, works);
    // Each new line goes in front of the earlier children while lines_ grows at its end, so child
    // order and list order run opposite.
    prepend(line);
    lines_.pushBack(line);
    return line;
}

void TpWorksLineGroupLayout::setItems(const ktDynArrayOf<IString>& works) {
    // The old filler comes out first, so that lines added below are prepended straight to the
    // other lines; relayout then puts a new filler in front of them.
    if (filler_) {
        remove(filler_);
        filler_ = nullptr;
    }
    const ktDynArrayOf<ktDynArrayOf<IString>> groups = worksGroupsOfFive(works);
    for (int i = 0; i < groups.size(); ++i) {
        if (i < lines_.size()) {
            lines_[i]->setVisible(true);
            lines_[i]->setItems(groups[i]);
        } else {
            addLine(groups[i]);
        }
    }
    relayout();
    // Refilled lines have taken over names and visibility but not pictures, so the thumbnails are
    // rebuilt here.
    for (const IString& work : works)
        refreshItem(work);
}

void TpWorksLineGroupLayout::relayout() {
    updateFiller();
    if (filler_)
        filler_->unsetPosition();
    for (TpWorksLineLayout* line : lines_)
        line->unsetPosition();
    unsetSize();
    update();
}

void TpWorksLineGroupLayout::clearAll() {
    for (TpWorksLineLayout* line : lines_) {
        line->clearItems();
        line->setVisible(false);
    }
    relayout();
}

TpWorksItemLayout* TpWorksLineGroupLayout::findItem(const IString& work) const {
    for (TpWorksLineLayout* line : lines_)
        if (TpWorksItemLayout* cell = line->findItem(work))
            return cell;
    return nullptr;
}

void TpWorksLineGroupLayout::refreshItem(const IString& work) {
    if (TpWorksItemLayout* cell = findItem(work))
        cell->refresh();
}

int TpWorksLineGroupLayout::visibleLineCount() const {
    int count = 0;
    for (TpWorksLineLayout* line : lines_)
        if (line->isVisible())
            ++count;
    return count;
}

int TpWorksLineGroupLayout::height() const {
    return std::max(contentHeight(), minimumHeight_);
}

int TpWorksLineGroupLayout::fillerHeight() const {
    int w = 0;
    int h = 0;
    return filler_ && filler_->getSize(w, h) ? h : 0;
}

void TpWorksLineGroupLayout::updateFiller() {
    if (filler_) {
        remove(filler_);
        filler_ = nullptr;
    }
    const int content = contentHeight();
    // With a minimum of 500 and two visible lines the content is 308 and the filler 192; content
    // at or above the minimum gets no filler.
    if (minimumHeight_ > content) {
        filler_ = new ktUI::WindowLayoutItem("Placeholder");
        filler_->setSize(1, minimumHeight_ - content);
        prepend(filler_);
    }
}
