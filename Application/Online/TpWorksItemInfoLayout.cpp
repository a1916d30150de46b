/*
 * Shows the name and size line of one work in two text items that start hidden. The first show
 * that finds both the work and a strip size places the items and makes them visible; later ones
 * only replace the texts. The work last passed to show is remembered so that a repeated call costs
 * nothing, and clear forgets it.
 */
#include "Application/Online/TpWorksItemInfoLayout.h"

#include "Application/Online/TpGalleryWindowController.h"
#include "Application/Panes/TpPanTextItem.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/ktUIColor.h"

using ktString::IString;

namespace {

const char16_t kInfoFont[] = u"Microsoft Sans Serif";
constexpr float kInfoTextSize = 9.0f;

void showName(TpPanTextItem* item, const IString& text) {
    kt::RefPtr<ktUI::Color> colour(new ktUI::Color(48, 48, 48, 255));
    item->setText(text, kInfoTextSize, IString(kInfoFont), colour.get(), 1, true, false, false, false,
                  0.0f);
}

void showSize(TpPanTextItem* item, const IString& text) {
    kt::RefPtr<ktUI::Color> colour(new ktUI::Color(89, 89, 89, 255));
    item->setText(text, kInfoTextSize, IString(kInfoFont), colour.get(), 1);
}

} // namespace

TpWorksItemInfoLayout::TpWorksItemInfoLayout(const ktString::CString& name)
    : ktUI::WindowLayout(name, Vertical), fileName_(new TpPanTextItem("FileNameText")),
      size_(new TpPanTextItem("SizeAndLayersText")) {
    // Each item is prepended, so the size text ends up ahead of the name among the children.
    for (TpPanTextItem* text : {fileName_, size_}) {
        text->setVisible(false);
        text->setInteractive(false);
        prepend(text);
    }
}

TpWorksItemInfoLayout::~TpWorksItemInfoLayout() = default;

IString TpWorksItemInfoLayout::sizeLine(int width, int height, int layers) {
    IString line;
    const IString unit =
        ktResourceManager::instance()->localizedString(IString(u"layer(s)"));
    // A work of 800 by 600 with 3 layers gives "800 x 600, 3 " followed by the localized unit.
    line.format(u"%d x %d, %d %S", width, height, layers, unit.asWChar());
    return line;
}

void TpWorksItemInfoLayout::clear() {
    // Forgetting the work lets a following show of the same one fill the texts again instead of
    // returning early.
    work_ = IString();
    showName(fileName_, IString(u" "));
    showSize(size_, IString(u" "));
}

void TpWorksItemInfoLayout::show(const IString& work) {
    if (work == work_)
        return;
    work_ = work;
    TpGalleryItem item;
    if (!TpGalleryWindowController::instance()->itemInfo(work, item))
        return;
    if (!placed_) {
        int w = 0;
        int h = 0;
        if (!getSize(w, h))
            return;
        fileName_->setSize(w, h / 4);
        fileName_->setPosition(0, h * 7 / 12);
        size_->setSize(w, h / 4);
        size_->setPosition(0, h / 4);
        fileName_->setVisible(true);
        size_->setVisible(true);
        placed_ = true;
    }
    showName(fileName_, item.info.name);
    showSize(size_, sizeLine(item.info.width, item.info.height, item.info.layers));
}
