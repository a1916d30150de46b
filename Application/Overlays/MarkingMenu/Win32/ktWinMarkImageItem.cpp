/*
 * Loads, owns and draws the bitmaps of an image item. Names go through one process-wide loader,
 * and each item keeps its own three bitmaps until a name changes or the item is destroyed. State
 * picks the bitmap for both measuring and painting, so a change of state can also change the
 * item's size.
 */
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkImageItem.h"

#include "Application/Overlays/MarkingMenu/ktMarkRender.h"

#include "Components/Platform/Imaging/Gdiplus.h"

namespace {

Gdiplus::Bitmap* emptyBitmapLoader(const ktString::IString&) {
    // A bitmap that failed to load still exists and measures 0 x 0.
    return new Gdiplus::Bitmap(0, 0);
}

ktMarkImageLoader gLoader = &emptyBitmapLoader;
Gdiplus::Bitmap* gShadow = nullptr;

void replaceBitmap(Gdiplus::Bitmap** slot, ktString::IString* stored,
                   const ktString::IString& name) {
    // An empty slot is loaded even if the name is unchanged, so a load that gave null is tried
    // again.
    if (*slot && *stored == name)
        return;
    // The old bitmap dies here, so a pointer obtained earlier from stateImage or rolledOverBitmap
    // must not be kept across a name change.
    delete *slot;
    *slot = ktWinMarkImageItem::loadImage(name);
    *stored = name;
}

// A missing bitmap measures 0, but an empty one of 0 x 0 still measures 5; one 32 pixels wide
// gives 37.
float sizeOf(Gdiplus::Bitmap* image, bool wide) {
    if (!image)
        return 0.0f;
    return static_cast<float>(wide ? image->GetWidth() : image->GetHeight()) + 5.0f;
}

} // namespace

ktWinMarkImageItem::~ktWinMarkImageItem() {
    delete normal_;
    delete rolledOver_;
    delete disabled_;
}

void ktWinMarkImageItem::setImageLoader(ktMarkImageLoader loader) {
    gLoader = loader ? loader : &emptyBitmapLoader;
}

ktMarkImageLoader ktWinMarkImageItem::imageLoader() {
    return gLoader;
}

Gdiplus::Bitmap* ktWinMarkImageItem::loadImage(const ktString::IString& name) {
    return gLoader(name);
}

void ktWinMarkImageItem::setItemShadowImage(const ktString::IString& name) {
    delete gShadow;
    gShadow = loadImage(name);
}

Gdiplus::Bitmap* ktWinMarkImageItem::itemShadowImage() {
    return gShadow;
}

void ktWinMarkImageItem::setNormalImage(const ktString::IString& name) {
    replaceBitmap(&normal_, &normalImage, name);
    // The image name also becomes the item's label, replacing any label set before.
    label = name;
}

void ktWinMarkImageItem::setRolledOverImage(const ktString::IString& name) {
    replaceBitmap(&rolledOver_, &rolledOverImage, name);
}

void ktWinMarkImageItem::setDisabledImage(const ktString::IString& name) {
    replaceBitmap(&disabled_, &disabledImage, name);
}

Gdiplus::Bitmap* ktWinMarkImageItem::stateImage() const {
    switch (state) {
    case kDisabled:
        return disabled_;
    case kHighlighted:
        return rolledOver_;
    default:
        return normal_;
    }
}

float ktWinMarkImageItem::width() const {
    // -1 marks the width as not cached; any other value overrides the bitmap's. The height has no
    // such cache.
    if (cachedWidth != -1.0f)
        return cachedWidth;
    return sizeOf(stateImage(), true);
}

float ktWinMarkImageItem::height() const {
    return sizeOf(stateImage(), false);
}

void ktWinMarkImageItem::paint(ktMarkRender& render, bool) {
    if (!visible)
        return;
    const ktMarkPosition c = centre();
    render.drawImage(stateImage(), c.x(), c.y());
}

void ktWinMarkImageItem::paintShadow(ktMarkRender& render) {
    if (!gShadow || !visible)
        return;
    const ktMarkPosition c = centre();
    // The vertical axis points up here, so subtracting 2 moves the shadow down.
    render.drawImage(gShadow, c.x() + 2.0f, c.y() - 2.0f);
}

void ktWinMarkImageItem::drawAt(float x, float y, ktMarkRender& render) {
    // Draws the rolled-over bitmap whatever the item's state or visibility.
    render.drawImage(rolledOver_, x, y);
}
