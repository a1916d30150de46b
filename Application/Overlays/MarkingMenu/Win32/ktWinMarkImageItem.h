#pragma once

#include "Application/Overlays/MarkingMenu/ktMarkItem.h"

namespace Gdiplus {
class Bitmap;
}

/// Turns an image name into a bitmap the caller then owns; null for none.
using ktMarkImageLoader = Gdiplus::Bitmap* (*)(const ktString::IString& name);

/// An image item that holds a bitmap per state (normal, disabled,
/// rolled-over), loaded by name through the process-wide image loader, and
/// measures itself by the bitmap of its state plus 5 pixels. Also keeps the
/// process-wide loader and the item shadow drawn under every item. UI
/// thread only.
class ktWinMarkImageItem : public ktMarkImageItem {
public:
    ktWinMarkImageItem() = default;
    ~ktWinMarkImageItem() override;

    float width() const override;
    float height() const override;
    void paint(ktMarkRender& render, bool flag) override;
    void paintShadow(ktMarkRender& render) override;
    void drawAt(float x, float y, ktMarkRender& render) override;

    /// Each reloads its bitmap only when the name changes.
    void setNormalImage(const ktString::IString& name) override;
    void setRolledOverImage(const ktString::IString& name) override;
    void setDisabledImage(const ktString::IString& name) override;

    /// The bitmap shown in the current state: normal, disabled,
    /// rolled-over for states 0, 1, 2.
    Gdiplus::Bitmap* stateImage() const;
    Gdiplus::Bitmap* rolledOverBitmap() const { return rolledOver_; }

    /// The loader of every later load; null restores the default, which
    /// answers an empty bitmap since the program's resources hold no
    /// bitmaps of their own kind.
    static void setImageLoader(ktMarkImageLoader loader);
    static ktMarkImageLoader imageLoader();
    static Gdiplus::Bitmap* loadImage(const ktString::IString& name);
    /// Replaces the shadow drawn 2 pixels right of and below every item.
    static void setItemShadowImage(const ktString::IString& name);
    static Gdiplus::Bitmap* itemShadowImage();

private:
    Gdiplus::Bitmap* normal_ = nullptr;
    Gdiplus::Bitmap* rolledOver_ = nullptr;
    Gdiplus::Bitmap* disabled_ = nullptr;
};
