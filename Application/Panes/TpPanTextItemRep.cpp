/*
 * Renders a line of text into a picture the size of the item, once per state, when that state is
 * first asked for. The setters store text, font and style; imageForState() later reads the item's
 * size and the image scale mode, has renderText() draw, and keeps the result as the state's
 * picture. The text travels in the base class's image name slots. Because a kept picture is not
 * drawn again, new values show only after a reset.
 */
#include "Application/Panes/TpPanTextItemRep.h"

#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"

#include <algorithm>
#include <cstring>

namespace {

const ktString::IString kEllipsis(u"...");

/// A draw image the pane texts are rendered into, cleared to transparent.
kt::RefPtr<TpWin32DrawImage> clearedDrawImage(int width, int height) {
    kt::RefPtr<TpWin32DrawImage> image(TpWin32DrawImage::create(width, height));
    // A null image is passed on, so callers have to test for it.
    if (image && image->getBuffer())
        std::memset(image->getBuffer(), 0, size_t(image->width()) * size_t(image->height()) * 4);
    return image;
}

} // namespace

ktString::IString fitTextToWidth(const ktString::IString& text, float width,
                                 const std::function<float(const ktString::IString&)>& measure) {
    const float whole = measure(text);
    if (whole <= width)
        return text;
    const int n = int(text.length());
    // A first guess by proportion: 20 characters measuring 200 for a width of 95 give f = 9, so 8
    // characters and "..." are tried first. The text is wider than the width here, so for a width
    // of zero or more the divisor is positive.
    const int f = int(float(n) * width / whole);
    // With f = 0 the text is kept whole and the loop does all the shortening.
    ktString::IString cut = f - 1 >= 0 ? text.substr(0, uint32_t(f - 1)) : text;
    cut.append(kEllipsis);
    // Each further cut drops the last character before the "..."; once
    // only "..." is left there is nothing more to drop.
    while (measure(cut) > width && cut.length() > kEllipsis.length()) {
        // Four is the "..." plus one character: "abcd..." has 7, keeps 3 and becomes "abc...".
        const int keep = std::max(0, int(cut.length()) - 4);
        cut = cut.substr(0, uint32_t(keep));
        cut.append(kEllipsis);
    }
    return cut;
}

void measureText(const ktString::IString& text, float size, const ktString::IString& fontName,
                 float& x, float& y, float& width, float& height) {
    // Just the box is wanted, so no colour is given and the small canvas is dropped afterwards.
    kt::RefPtr<TpWin32DrawImage> probe = clearedDrawImage(10, 10);
    TpDrawRect box;
    if (probe)
        probe->drawText(text, 0, 0, size, nullptr, 0, &fontName, &box, false, false, false, false,
                        0);
    x = box.x;
    y = box.y;
    width = box.width;
    height = box.height;
}

int textHeight(const ktString::IString& text, float size, const ktString::IString& fontName) {
    float x, y, w, h;
    measureText(text, size, fontName, x, y, w, h);
    // The fraction is cut off, not rounded: 14.8 gives 14.
    return int(h);
}

// Opaque black until a setter brings another colour, so the item's short setText has one to pass
// back.
TpPanTextItemRep::TpPanTextItemRep(const ktString::CString& name, TpPanLayoutItem* item)
    : TpPanImageItemRep(name), item_(item), color_(new ktUI::Color(0, 0, 0, 255)) {}

TpPanTextItemRep::~TpPanTextItemRep() = default;

void TpPanTextItemRep::setText(const ktString::IString& text, float size,
                               const ktString::IString& fontName, ktUI::Color* color,
                               int alignment) {
    // The text stands in for a picture name in all four slots, where imageForState() finds it
    // again.
    setStateImageNames(text, text, text, text);
    fontSize_ = size;
    fontName_ = fontName;
    alignment_ = alignment;
    color_ = color;
}

void TpPanTextItemRep::setStyledText(const ktString::IString& text, float size,
                                     const ktString::IString& fontName, ktUI::Color* color,
                                     int alignment, bool bold, bool italic, bool underline,
                                     bool strikeout, float offset) {
    setText(text, size, fontName, color, alignment);
    // No setter turns this off again, so a later plain setText is still drawn with these flags and
    // this offset.
    styled_ = true;
    bold_ = bold;
    italic_ = italic;
    underline_ = underline;
    strikeout_ = strikeout;
    offset_ = offset;
}

ktUI::Image* TpPanTextItemRep::imageForState(int state) {
    if (state >= 0 && state < 4 && !stateImage(state) && !stateImageName(state).isEmpty() &&
        item_) {
        int w = 0, h = 0;
        // The size is read at render time, so a picture already kept does not follow a later
        // resize by itself.
        if (!item_->getSize(w, h))
            w = h = 0;
        // Size and font grow together to keep the proportions: a 100 by 20 item with text of size
        // 12 is rendered 200 by 40 at size 24.
        const int factor = ktResourceManager::instance()->imageScaleMode() == 1 ? 2 : 1;
        holdStateImage(state, renderText(stateImageName(state), w * factor, h * factor,
                                         fontSize_ * float(factor))
                                  .get());
    }
    return ktUI::GenericLayoutItemRep::currentImage();
}

kt::RefPtr<ktUI::Image> TpPanTextItemRep::renderText(const ktString::IString& text, int width,
                                                     int height, float size) const {
    // Any value other than 1 (centred) and 2 (right) counts as left.
    const int alignment = alignment_ == 1 || alignment_ == 2 ? alignment_ : 0;
    kt::RefPtr<TpWin32DrawImage> canvas = clearedDrawImage(width, height);
    if (!canvas)
        return kt::RefPtr<ktUI::Image>();
    // The text shows in the item's own colour.
    int c[4] = {0, 0, 0, 255};
    // A null colour leaves the opaque black set above.
    if (color_)
        color_->components(c);
    const ktColor colour(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    auto measure = [&](const ktString::IString& s, const ktColor* withColour, int align) {
        TpDrawRect box;
        canvas->drawText(s, 0, 0, size, withColour, align, &fontName_, &box, styled_ && bold_,
                         styled_ && italic_, styled_ && underline_, styled_ && strikeout_,
                         styled_ ? offset_ : 0.0f);
        return box;
    };
    const TpDrawRect first = measure(text, &colour, alignment);
    ktString::IString shown = text;
    if (first.width > float(width))
        shown = fitTextToWidth(text, float(width), [&](const ktString::IString& s) {
            // The full text has just been measured, so its width is reused. Shortened texts need a
            // width alone, hence no colour and left alignment.
            return s == text ? first.width : measure(s, nullptr, 0).width;
        });
    // A text 16 high on a canvas 40 high starts at 12; one taller than the canvas starts at 0.
    const float y = first.height < float(height) ? (float(height) - first.height) / 2.0f : 0.0f;
    // This is the point the text is aligned to, not its left edge: 0, 50 or 100 on a canvas 100
    // wide.
    const float x = alignment == 1 ? float(width) / 2.0f : alignment == 2 ? float(width) : 0.0f;
    // Measuring went through this same canvas, so it is wiped before the final drawing.
    std::memset(canvas->getBuffer(), 0, size_t(canvas->width()) * size_t(canvas->height()) * 4);
    canvas->beginDrawing();
    canvas->drawText(shown, x, y, size, &colour, alignment, &fontName_, nullptr, styled_ && bold_,
                     styled_ && italic_, styled_ && underline_, styled_ && strikeout_,
                     styled_ ? offset_ : 0.0f);
    canvas->endDrawing();
    return kt::RefPtr<ktUI::Image>(new ktUI::Image(canvas.get(), 1.0f));
}
