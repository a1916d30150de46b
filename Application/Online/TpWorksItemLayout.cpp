/*
 * Builds one gallery cell: a fixed square holding a thumbnail child whose rep draws the framed
 * picture. The refresh method looks the work up, gives the rep its image and fits the child around
 * it, while setLook only switches the rep between its looks. After clear the cell has no rep and
 * carries the placeholder name, until a refresh that finds its work makes a new rep.
 */
#include "Application/Online/TpWorksItemLayout.h"

#include "Application/Online/TpGalleryWindowController.h"
#include "Application/Online/TpWorksItemBgRep.h"
#include "Application/Panes/TpGalleryIconGenerator.h"

using ktString::IString;

namespace {
const char16_t kPlaceholder[] = u"Placeholder";
}

TpWorksItemLayout::TpWorksItemLayout(const ktString::CString& itemName, const IString& work)
    : ktUI::WindowLayout(itemName, Horizontal), work_(work),
      thumbnail_(new ktUI::WindowLayout("ThumbnailItem", Horizontal)) {
    thumbnail_->setInteractive(false);
    append(thumbnail_);
    setInteractive(true);
    setSize(kCellSize, kCellSize);
    update();
}

TpWorksItemLayout::~TpWorksItemLayout() = default;

bool TpWorksItemLayout::isPlaceholder() const {
    return work_ == IString(kPlaceholder);
}

void TpWorksItemLayout::clear() {
    thumbnail_->setRep(nullptr);
    work_ = IString(kPlaceholder);
}

bool TpWorksItemLayout::setLook(int state) {
    // The cast gives null when there is no rep, as after clear, so such a cell reports no change.
    auto* look = dynamic_cast<TpWorksItemBgRep*>(thumbnail_->rep());
    if (!look || look->state() == state)
        return false;
    look->setState(state);
    return true;
}

void TpWorksItemLayout::thumbnailPlace(int w, int h, float s, int& width, int& height, int& x,
                                       int& y) {
    // Converts image pixels to layout units: 256 x 128 at scale 2 becomes 128 x 64. The frame is
    // added on both sides and taken off the position again, so the picture itself stays centred in
    // the cell.
    const int c = static_cast<int>(w / s);
    const int d = static_cast<int>(h / s);
    width = c + 2 * kFrame;
    height = d + 2 * kFrame;
    x = (kCellSize - c) / 2 - kFrame;
    y = (kCellSize - d) / 2 - kFrame;
}

void TpWorksItemLayout::refresh() {
    TpGalleryWindowController* controller = TpGalleryWindowController::instance();
    TpGalleryItem item;
    if (!controller->itemInfo(work_, item))
        return;
    auto* look = dynamic_cast<TpWorksItemBgRep*>(thumbnail_->rep());
    if (!look) {
        look = new TpWorksItemBgRep("ThumbnailItemRep");
        thumbnail_->setRep(look);
    }
    // Must come before setWork, because reset also drops the image.
    look->reset();
    const float scale = controller->scaleFactor();
    const ilImageRef display = worksDisplayImage(work_, scale);
    look->setWork(work_, display.get());
    TpGalleryIconGenerator::instance().setScale(scale);
    // The size is read from the image below, so without one the thumbnail keeps its earlier place.
    if (!display)
        return;
    int width = 0, height = 0, x = 0, y = 0;
    thumbnailPlace(display->getWidth(), display->getHeight(), scale, width, height, x, y);
    thumbnail_->setSize(width, height);
    thumbnail_->setPosition(x, y);
}
