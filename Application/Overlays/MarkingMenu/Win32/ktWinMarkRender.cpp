/*
 * Draws the parts of a marking menu with GDI+ into the device context `dc_`. Callers give
 * positions relative to an origin with y pointing up, and each method converts them to device
 * pixels by adding x and subtracting y; `translate` moves that origin for the calls that follow.
 * Raised edges are made by painting filled rectangles over one another, so the order of the fills
 * matters. Without a device context the drawing methods do nothing.
 */
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkRender.h"

#include "Application/Overlays/MarkingMenu/ktMarkItem.h"

#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Monitors.h"

#include <memory>

namespace {

// The system colour as an opaque colour, so that the menu follows the
// user's colour scheme.
Gdiplus::Color systemColour(int index) {
    const COLORREF c = GetSysColor(index);
    return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// With the origin at (100, 100), a line from (0, 0) to (0, 60) runs from device (100, 100) up to
// (100, 40). The 5 pixel casing is drawn first, and the 3 pixel core leaves one pixel of it on
// each side.
void ktWinMarkRender::drawLine(float x1, float y1, float x2, float y2) {
    if (!dc_)
        return;
    Gdiplus::Graphics g(dc_);
    const float ax = static_cast<float>(originX_) + x1, ay = static_cast<float>(originY_) - y1;
    const float bx = static_cast<float>(originX_) + x2, by = static_cast<float>(originY_) - y2;
    // A white casing under a dark core keeps the band visible over any
    // picture.
    Gdiplus::Pen casing(Gdiplus::Color(255, 255, 255, 255), 5.0f);
    g.DrawLine(&casing, ax, ay, bx, by);
    Gdiplus::Pen core(Gdiplus::Color(255, 0x2D, 0x44, 0x63), 3.0f);
    g.DrawLine(&core, ax, ay, bx, by);
}

// Here `x` and `y` give the top left corner of the list, not its centre. An empty list gets no
// frame, as the borders alone would still show as a small box.
void ktWinMarkRender::drawListFrame(float x, float y, float width, float height) {
    if (!dc_ || width == 0.0f || height == 0.0f)
        return;
    Gdiplus::Graphics g(dc_);
    const float rx = static_cast<float>(originX_) + x, ry = static_cast<float>(originY_) - y;
    Gdiplus::SolidBrush light(systemColour(COLOR_BTNHIGHLIGHT));
    // Three fills make the bevel. For an 80 pixel wide list at 10, the light covers 8 to 92, the
    // shadow 10 to 92 and the face 10 to 90, which leaves two light pixels on the left and two
    // dark ones on the right. Top and bottom work the same way.
    g.FillRectangle(&light, rx - 2.0f, ry - 2.0f, width + 4.0f, height + 4.0f);
    Gdiplus::SolidBrush shadow(systemColour(COLOR_BTNSHADOW));
    g.FillRectangle(&shadow, rx, ry, width + 2.0f, height + 2.0f);
    Gdiplus::SolidBrush face(systemColour(COLOR_MENU));
    g.FillRectangle(&face, rx, ry, width, height);
}

void ktWinMarkRender::drawCentreMark(bool highlighted) {
    if (!dc_)
        return;
    Gdiplus::Graphics g(dc_);
    // Half of the 12 pixel diameter, so the disc is centred on the origin.
    const float x = static_cast<float>(originX_ - 6), y = static_cast<float>(originY_ - 6);
    Gdiplus::SolidBrush fill(systemColour(highlighted ? COLOR_HIGHLIGHT : COLOR_MENU));
    g.FillEllipse(&fill, x, y, 12.0f, 12.0f);
    Gdiplus::Pen outline(systemColour(COLOR_MENUTEXT), 2.0f);
    g.DrawEllipse(&outline, x, y, 12.0f, 12.0f);
}

void ktWinMarkRender::drawImage(Gdiplus::Bitmap* image, float x, float y) {
    if (!dc_ || !image)
        return;
    const int w = static_cast<int>(image->GetWidth()), h = static_cast<int>(image->GetHeight());
    if (w <= 0 || h <= 0)
        return;
    Gdiplus::Graphics g(dc_);
    // `x` and `y` name the image's centre. Halves are cut to whole pixels, so a 25 pixel wide
    // image starts 12 pixels left of it.
    const int left = originX_ + static_cast<int>(x) - w / 2;
    const int top = originY_ - h / 2 - static_cast<int>(y);
    // Giving width and height draws the image pixel for pixel; without them GDI+ would scale it by
    // the resolution stored in the bitmap.
    g.DrawImage(image, left, top, w, h);
}

void ktWinMarkRender::drawTextItem(const ktMarkTextItem& item, float x, float y) {
    if (!dc_)
        return;
    Gdiplus::Graphics g(dc_);
    const float w = item.width(), h = item.height();
    const float cx = static_cast<float>(originX_) + x, cy = static_cast<float>(originY_) - y;
    const Gdiplus::RectF box(cx - w / 2.0f, cy - h / 2.0f, w, h);
    // Leaves a square of the item's height free at both ends, for the check or radio mark on the
    // left and the sub-menu arrow on the right. An item 100 wide and 20 high centred at 100 has
    // its box from 50 to 150 and its text from 70 to 130.
    const Gdiplus::RectF text(cx - w / 2.0f + h, cy - h / 2.0f, w - 2.0f * h, h);

    // A face that is not given is the system's sans face.
    const char16_t* face = item.font.face.length() ? item.font.face.asWChar() : u"Arial";
    Gdiplus::Font font(face, static_cast<Gdiplus::REAL>(item.font.size), item.font.style,
                       Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisWord);

    // List items share one frame, so they get no bevel of their own and keep the default left
    // alignment. The separator is a dark line at the box's bottom with a light one just below.
    if (item.listItem) {
        if (item.separatorAfter) {
            Gdiplus::Pen shadow(systemColour(COLOR_BTNSHADOW), 1.0f);
            g.DrawLine(&shadow, box.X, box.GetBottom(), box.GetRight(), box.GetBottom());
            Gdiplus::Pen light(systemColour(COLOR_BTNHIGHLIGHT), 1.0f);
            g.DrawLine(&light, box.X, box.GetBottom() + 1.0f, box.GetRight(),
                       box.GetBottom() + 1.0f);
        }
    } else {
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::SolidBrush light(systemColour(COLOR_BTNHIGHLIGHT));
        g.FillRectangle(&light, box.X - 2.0f, box.Y - 2.0f, w + 4.0f, h + 4.0f);
        Gdiplus::SolidBrush shadow(systemColour(COLOR_BTNSHADOW));
        g.FillRectangle(&shadow, box.X, box.Y, w + 2.0f, h + 2.0f);
    }

    Gdiplus::Color fore = systemColour(COLOR_MENUTEXT), back = systemColour(COLOR_MENU);
    if (item.state == ktMarkItem::kDisabled) {
        fore = systemColour(COLOR_GRAYTEXT);
    } else if (item.state == ktMarkItem::kHighlighted) {
        fore = systemColour(COLOR_HIGHLIGHTTEXT);
        back = systemColour(COLOR_HIGHLIGHT);
    }
    Gdiplus::SolidBrush background(back);
    // Must follow the bevel fills: it covers their middle and leaves the two pixel edges visible.
    g.FillRectangle(&background, box);
    const char16_t* label = item.label.asWChar();
    if (item.state == ktMarkItem::kDisabled) {
        // Embossed: a light copy one pixel right and below.
        Gdiplus::SolidBrush light(systemColour(COLOR_BTNHIGHLIGHT));
        Gdiplus::RectF moved(text.X + 1.0f, text.Y + 1.0f, text.Width, text.Height);
        g.DrawString(label, -1, &font, moved, &format, &light);
    }
    // Drawn after the embossed copy so that it lies on top. The same brush fills the arrow and the
    // radio dot, which therefore follow the item's state.
    Gdiplus::SolidBrush ink(fore);
    g.DrawString(label, -1, &font, text, &format, &ink);

    if (item.subMenu) {
        // The arrow's tip lies in the middle of the free square on the right: at 140 for the 100 x
        // 20 item centred at 100, with its base at 136. An item with a sub-menu shows no check or
        // radio mark.
        const float tipX = cx + w / 2.0f - h / 2.0f;
        const Gdiplus::PointF arrow[3] = {Gdiplus::PointF(tipX, cy),
                                          Gdiplus::PointF(tipX - 4.0f, cy + 4.0f),
                                          Gdiplus::PointF(tipX - 4.0f, cy - 4.0f)};
        g.FillPolygon(&ink, arrow, 3);
    } else if (item.checkbox || item.radio) {
        Gdiplus::Pen pen(fore, 1.0f);
        // For height 20 the mark is 14 pixels wide and set in by 3. A checked radio item gets a
        // dot of 10 pixels, which leaves 2 around it.
        const float bx = box.X + 3.0f, by = box.Y + 3.0f, side = h - 6.0f;
        if (item.checkbox) {
            g.DrawRectangle(&pen, bx, by, side, side);
            if (item.checked) {
                g.DrawLine(&pen, bx, by, bx + side, by + side);
                g.DrawLine(&pen, bx, by + side, bx + side, by);
            }
        } else {
            g.DrawEllipse(&pen, bx, by, side, side);
            if (item.checked)
                g.FillEllipse(&ink, bx + 2.0f, by + 2.0f, h - 10.0f, h - 10.0f);
        }
    }
}

// Draws two overlapping sheets centred on the given point. At size 20 both are 10 pixels wide: the
// filled one starts at (5, 3) and the outlined one at (3, 5), so two pixels of the rear sheet show
// above and to the right. At size 10 or less the sheets have no area.
void ktWinMarkRender::drawOptionBox(float x, float y, float size, int state) {
    if (!dc_)
        return;
    Gdiplus::Graphics g(dc_);
    const float rx = static_cast<float>(originX_) + x - size / 2.0f;
    const float ry = static_cast<float>(originY_) - y - size / 2.0f;
    Gdiplus::Color fore = systemColour(COLOR_MENUTEXT), back = systemColour(COLOR_MENU);
    if (state == ktMarkItem::kDisabled) {
        fore = systemColour(COLOR_GRAYTEXT);
    } else if (state == ktMarkItem::kHighlighted) {
        fore = systemColour(COLOR_HIGHLIGHTTEXT);
        back = systemColour(COLOR_HIGHLIGHT);
    }
    Gdiplus::SolidBrush background(back), foreground(fore);
    g.FillRectangle(&background, rx, ry, size, size);
    g.FillRectangle(&foreground, rx + 5.0f, ry + 3.0f, size - 10.0f, size - 10.0f);
    g.FillRectangle(&background, rx + 3.0f, ry + 5.0f, size - 10.0f, size - 10.0f);
    Gdiplus::Pen pen(fore, 1.0f);
    g.DrawRectangle(&pen, rx + 3.0f, ry + 5.0f, size - 10.0f, size - 10.0f);
}

// Moves add up. Fractions are cut towards zero, so 2.7 moves by 2 and a later -2.7 brings the
// origin back exactly.
void ktWinMarkRender::translate(float dx, float dy) {
    originX_ += static_cast<int>(dx);
    originY_ -= static_cast<int>(dy);
}
