/*
 * Paints the pictures and colours of layout items into one target picture through a blender.
 * setTarget replaces target and blender together, and the item drawing methods do nothing until a
 * blender exists. Callers pass layout units, which are scaled to target pixels here: single
 * pictures use the factor rounded to a whole number, tiles and fills the exact one. drawItem
 * paints a part of an item and drawItemWhole all of it.
 */
#include "Application/Panes/TpPaneImage.h"

#include "Application/Panes/TpPane.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

TpPaneImage::TpPaneImage(TpPane* pane, ktUI::Image* target) : pane_(pane) {
    setTarget(target);
}

TpPaneImage::~TpPaneImage() = default;

void TpPaneImage::setTarget(ktUI::Image* target) {
    if (!target) {
        blender_.reset();
        target_ = nullptr;
        return;
    }
    if (hasTarget(target))
        return;
    ::ilImage* image = target->ilImage();
    // After the test above, the two can be equal only when both are null: the new target has no
    // picture and none is bound, so there is nothing to build a blender on.
    if (image == target_.get())
        return;
    target_ = image;
    blender_ = std::make_unique<ImageBlender>(image);
    blender_->setBlendMode(1);
}

bool TpPaneImage::hasTarget(ktUI::Image* target) const {
    if ((target == nullptr) != (target_.get() == nullptr))
        return false;
    // Compares the underlying pictures, not the wrappers, so two Image objects over the same
    // ilImage count as one target.
    return !target || target->ilImage() == target_.get();
}

int TpPaneImage::integerScale() const {
    // Rounds to the nearest whole factor: 1.25 gives 1 and 1.5 gives 2.
    return int(floatScale() + 0.5f);
}

float TpPaneImage::floatScale() const {
    return pane_ ? pane_->scaleFactor() : 1.0f;
}

bool TpPaneImage::isDrawable(ktUI::WindowLayoutItem* item) {
    // drawItem and drawItemWhole use rep() without a null check of their own, relying on this
    // test.
    return item && item->isVisible() && item->rep() && !item->rep()->isHidden();
}

bool TpPaneImage::tilesImage(ktUI::WindowLayoutItem* item) {
    ktUI::GenericLayoutItemRep* generic = item ? ktUI::asGenericRep(item->rep()) : nullptr;
    return generic && generic->tilesImage();
}

void TpPaneImage::drawImage(ktUI::WindowLayoutItem*, ktUI::Image* image, int x, int y) {
    if (!image || !blender_)
        return;
    const int s = integerScale();
    // Only the position is scaled here: at scale 2, (10, 5) becomes pixel (20, 10).
    ktUI::blendImageAt(blender_.get(), image->ilImage(), x * s, y * s);
}

void TpPaneImage::drawImageRegion(ktUI::WindowLayoutItem*, ktUI::Image* image, int x, int y,
                                  const ktUI::Rectangle& r) {
    if (!image || !blender_)
        return;
    const double s = integerScale();
    // r is relative to the item, and both it and the item's origin are scaled: at scale 2 a part
    // (3, 4, 10, 10) becomes (6, 8, 20, 20).
    ktUI::drawImageRegion(blender_.get(), image->ilImage(), int(x * s), int(y * s),
                          ktUI::Rectangle(s * r.x(), s * r.y(), s * r.width(), s * r.height()));
}

void TpPaneImage::tileImage(ktUI::Image* image, const ktUI::Rectangle& r) {
    if (!image || !blender_)
        return;
    const double f = floatScale();
    (void)ktUI::tileImage(blender_.get(),
                          ktUI::Rectangle(f * r.x(), f * r.y(), f * r.width(), f * r.height()),
                          image->ilImage());
}

void TpPaneImage::fillColor(ktUI::Color* color, int x, int y, int width, int height) {
    if (!color || !blender_)
        return;
    const double f = floatScale();
    // The exact factor is kept: at 1.5 a 10 by 4 fill covers 15 by 6.
    ktUI::fillRect(blender_.get(), color, ktUI::Rectangle(f * x, f * y, f * width, f * height));
}

void TpPaneImage::fillItemColor(ktUI::WindowLayoutItem* item, ktUI::Color* color, int x, int y) {
    fillColor(color, x, y, int(item->size().x + 0.5), int(item->size().y + 0.5));
}

void TpPaneImage::fillColorAt(ktUI::WindowLayoutItem*, ktUI::Color* color, int x, int y,
                              const ktUI::Rectangle& r) {
    // Moves the part from item to pane coordinates: (3, 4) in an item at (10, 20) becomes (13,
    // 24). Adding 0.5 before the cut to int rounds values that are not negative to the nearest.
    fillColor(color, int(r.x() + x + 0.5), int(r.y() + y + 0.5), int(r.width() + 0.5),
              int(r.height() + 0.5));
}

void TpPaneImage::drawItem(ktUI::WindowLayoutItem* item, int x, int y, const ktUI::Rectangle& r) {
    if (!isDrawable(item))
        return;
    ktUI::WindowLayoutItemRep* rep = item->rep();
    if (tilesImage(item))
        tileImage(rep->image(), ktUI::Rectangle(r.x() + x, r.y() + y, r.width(), r.height()));
    else
        drawImageRegion(item, rep->image(), x, y, r);
    // The colour goes over the picture, so the order matters. A look may have just one of the two,
    // since the drawing methods skip a null picture or colour.
    fillColorAt(item, rep->color(), x, y, r);
}

void TpPaneImage::drawItemWhole(ktUI::WindowLayoutItem* item, int x, int y) {
    if (!isDrawable(item))
        return;
    ktUI::WindowLayoutItemRep* rep = item->rep();
    if (tilesImage(item))
        tileImage(rep->image(), ktUI::Rectangle(x, y, item->size().x, item->size().y));
    else
        drawImage(item, rep->image(), x, y);
    fillItemColor(item, rep->color(), x, y);
}

void TpPaneImage::setBackground(const ktString::IString& name, const ktUI::Rectangle& r) {
    // Held even when no target is bound; in that case nothing is painted now.
    background_ = ktResourceManager::instance()->loadImage(name);
    if (!target_)
        return;
    ktUI::Rectangle area = r;
    if (area.isEmpty())
        area.set(0, 0, target_->getWidth(), target_->getHeight());
    const double f = floatScale();
    (void)ktUI::tileIlImage(
        target_.get(), background_.get(),
        ktUI::Rectangle(f * area.x(), f * area.y(), f * area.width(), f * area.height()), true);
}
