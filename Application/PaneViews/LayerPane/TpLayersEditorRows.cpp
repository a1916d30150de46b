// The row pictures of the layers editor: the floating editor's rows, the
// layer pane's rows, their captions, the layers' label pictures and the
// editor's pictures, colours and masks they are made of.
#include "Application/PaneViews/LayerPane/TpLayersEditorController.h"

#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/ilConvolutionImg.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// These bits belong to the flag word that getLayerFlags returns. The 3D and text bits choose the
// marks drawn on a row, and rowColors tests the three 3D bits in the order 0x2, 0x8, 0x10.
constexpr uint32_t kRowThreeDFlag = 0x2;
constexpr uint32_t kRowTextFlag = 0x4;
constexpr uint32_t kRowAboveThreeDFlag = 0x8;
constexpr uint32_t kRowBelowThreeDFlag = 0x10;
// These two say for each layer whether its row shows the thumbnail or the label picture, and
// whether it shows the name. Both row renderers set them from the user preferences while the layer
// is unmarked.
constexpr uint32_t kEditorThumbnailShown = 0x20;
constexpr uint32_t kEditorNameShown = 0x80;
constexpr const char16_t* kCaptionFont = u"Microsoft Sans Serif";

/// A cleared 4-channel picture of the size.
ilImageRef newRowPicture(int width, int height) {
    // A zero or negative size becomes 1, so the picture has at least one pixel.
    const ilSize size(std::max(width, 1), std::max(height, 1), 1, 4);
    ilImageRef made(new ilDKMemoryImg(size, DataType::UChar, DimensionOrder::Interleaved));
    auto* memory = static_cast<ilDKMemoryImg*>(made.get());
    memory->validate();
    // The clearing matters because later drawing blends with what is already in the picture. It
    // treats the pixels as one unbroken block of width * height * 4 bytes, as the pixel loops
    // below do.
    if (memory->getBuffer())
        std::memset(memory->getBuffer(), 0, size_t(size.x) * size_t(size.y) * 4);
    return made;
}

// Gives null for a null image and for one that is not an ilDKMemoryImg, so callers test the result
// before touching pixels. The pointer is borrowed and is good only while the image lives.
uint8_t* pictureBytes(ilImage* image) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    return memory ? static_cast<uint8_t*>(memory->getBuffer()) : nullptr;
}

ktColor colorOf(int r, int g, int b, int a) {
    ktColor color;
    color.setBytes(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
    return color;
}

void fillBox(ImageBlender& blender, const ktColor& color, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0)
        return;
    // The colour is packed once and that one pixel is handed over for the whole box. How it lands
    // depends on the blend mode the caller has set, so check the mode before adding a fill.
    const uint32_t pixel = packColorForDisplay(color);
    (void)blender.writePixels(x, y, w, h, &pixel);
}

/// Copies the picture (when there is one) at (x, y) with its own size, or
/// at most the width and height given.
void copyPicture(ImageBlender& blender, ilImage* picture, int x, int y, int maxW = -1,
                 int maxH = -1) {
    if (!picture)
        return;
    // The limits crop and do not scale, since the source is read from its own corner (0, 0). A
    // picture 80 wide with maxW 64 gives its first 64 columns; -1 sets no limit and 0 draws
    // nothing.
    int w = int(picture->getWidth());
    int h = int(picture->getHeight());
    if (maxW >= 0)
        w = std::min(w, maxW);
    if (maxH >= 0)
        h = std::min(h, maxH);
    if (w > 0 && h > 0)
        (void)blender.copyRect(x, y, w, h, picture, 0, 0, nullptr);
}

/// A halo of the row's fill colour blended under the captions of the
/// overlay, so that they stay legible over a dark thumbnail.
void haloUnderCaptions(ImageBlender& captions, ilImage* overlay, const ktColor& fill) {
    // The halo starts from the overlay itself, so its alpha has the shape of the captions, and the
    // blur spreads that shape past the edges of the letters.
    auto* halo = new ilConvolutionImg(overlay);
    ilImageRef haloHeld(halo);
    const ConvolutionKernel blur(-1.0f, 2.0f, 1.0f / 3.0f);
    halo->convolve(&blur);
    if (uint8_t* bytes = pictureBytes(halo)) {
        const uint32_t packed = packColorForDisplay(fill);
        uint8_t fillBytes[4];
        std::memcpy(fillBytes, &packed, 4);
        // Alpha is the top byte of a packed pixel in either byte order.
        const size_t n = size_t(halo->getWidth()) * size_t(halo->getHeight());
        for (size_t i = 0; i < n; ++i) {
            // Only the blurred alpha is kept; the colour comes from the fill. A fill byte of 240
            // with alpha 128 gives (240 * 128 + 127) / 255 = 120, and the fill's alpha of 255
            // gives 128, so the pixel stays premultiplied. This needs an opaque fill, which both
            // row renderers pass.
            const unsigned a = bytes[i * 4 + 3];
            for (size_t c = 0; c < 4; ++c)
                bytes[i * 4 + c] = uint8_t((fillBytes[c] * a + 127) / 255);
        }
    }
    // Mode 2 puts the halo beneath the captions already drawn, so the letters stay sharp. Four
    // passes thicken the thin blur: a coverage of one half grows to 1 - 1/16, about 94 percent.
    captions.setBlendMode(2);
    for (int i = 0; i < 4; ++i)
        copyPicture(captions, halo, 0, 0);
}

// The index is 0 or 1 and is not checked. The colours are built at the first call and stay owned
// by the static array, so callers only borrow them. Their values repeat RowGrey and
// CurrentBorderBlue from rowColor; change both places together to keep the two kinds of row alike.
ktUI::Color* paneRowColor(int which) {
    // The hidden row's grey, the current row's border blue.
    static kt::RefPtr<ktUI::Color> colors[2] = {
        kt::RefPtr<ktUI::Color>(new ktUI::Color(222, 222, 222, 255)),
        kt::RefPtr<ktUI::Color>(new ktUI::Color(118, 166, 202, 255))};
    return colors[which].get();
}

} // namespace

const ktColor& TpLayersEditorController::rowColor(RowColor which) {
    // The table is indexed by the enumerator's value, so its entries must stay in the order of
    // RowColor. It is static, so the reference returned stays valid after the call.
    static const ktColor colors[] = {
        colorOf(222, 222, 222, 255), // rowGrey
        colorOf(0, 0, 0, 0),         // rowClear
        colorOf(199, 214, 223, 255), // rowBlue
        colorOf(118, 166, 202, 255), // currentBorderBlue
        colorOf(240, 240, 240, 255), // rowWhite
        colorOf(186, 183, 176, 255), // rowLineGrey
        colorOf(199, 214, 223, 255), // pressedBlue
        colorOf(133, 156, 175, 255), // pressedBorder
        colorOf(186, 183, 176, 255), // draggedGrey
        colorOf(128, 128, 128, 255), // draggedBorder
        colorOf(213, 180, 215, 255), // row3D
        colorOf(199, 214, 223, 255), // rowAbove3D
        colorOf(160, 181, 193, 255), // rowBelow3D
        colorOf(0, 0, 0, 255),       // opaque black
        colorOf(255, 255, 255, 255), // opaque white
    };
    return colors[int(which)];
}

void TpLayersEditorController::rowColors(int32_t row, bool dragged, bool hidden, bool dragMoved,
                                         ktColor& fill, ktColor& border, ktColor& line) {
    PaintManager& paint = thePaintManager();
    // A row without a layer counts as having no flags, so only dragging, hiding or being current
    // can change its plain colours.
    const int32_t handle = paint.getLayerHandle(row, stackHandle_);
    const uint32_t flags = handle >= 0 ? paint.getLayerFlags(handle, stackHandle_) : 0;
    RowColor f = RowWhite, b = RowWhite, l = RowLineGrey;
    // The first case that holds sets the fill, so a drag hides the grey of a hidden row, and a
    // hidden 3D row looks hidden rather than 3D.
    if (dragged && dragMoved) {
        f = DraggedGrey;
        b = l = DraggedBorder;
    } else if (dragged) {
        f = PressedBlue;
        b = l = PressedBorder;
    } else if (hidden) {
        f = RowGrey;
        b = RowClear;
        l = DraggedGrey;
    } else if (flags & kRowThreeDFlag) {
        f = b = Row3D;
    } else if (flags & kRowAboveThreeDFlag) {
        f = b = RowAbove3D;
    } else if (flags & kRowBelowThreeDFlag) {
        f = b = RowBelow3D;
    }
    // Being current is applied last and replaces the border and the line but not the fill. A
    // hidden current row thus has the RowGrey fill with the CurrentBorderBlue border.
    if (isCurrentRow(row)) {
        b = CurrentBorderBlue;
        l = RowLineGrey;
    }
    fill = rowColor(f);
    border = rowColor(b);
    line = rowColor(l);
}

ilImageRef TpLayersEditorController::loadEditorImage(const ktString::IString& name) {
    ktResourceManager* resources = ktResourceManager::instance();
    if (!resources)
        return ilImageRef();
    if (scaleFactor_ != 1) {
        // The doubled picture first: "@2x" before the last dot.
        const std::u16string text(name.asWChar(), name.length());
        const size_t dot = text.rfind(u'.');
        if (dot != std::u16string::npos) {
            const std::u16string doubled = text.substr(0, dot) + u"@2x" + text.substr(dot);
            if (ilImageRef found = resources->loadImage(ktString::IString(doubled.c_str())))
                return found;
        }
    }
    return resources->loadImage(name);
}

ilImageRef TpLayersEditorController::digitImage(int n) {
    char name[128];
    // The caller passes one digit at a time, so 7 asks for "Number7Image.png"; makeLayerLabel
    // splits larger numbers first.
    std::snprintf(name, sizeof name, "Number%dImage.png", n);
    return loadEditorImage(ktString::IString(name, ktString::UTF8));
}

// renderRow picks the kind: 0 for a normal row, 1 for a hidden one, 2 while the row is dragged or
// its opacity is edited. Any value other than 0 and 1 gives yellow.
ilImageRef TpLayersEditorController::sliderImage(int kind) {
    return loadEditorImage(kind == 0   ? u"SliderBlue.png"
                           : kind == 1 ? u"SliderGray.png"
                                       : u"SliderYellow.png");
}

// Takes the same kinds as sliderImage; pass both the same value, or the mark and its track differ
// in colour.
ilImageRef TpLayersEditorController::sliderMarkImage(int kind) {
    return loadEditorImage(kind == 0   ? u"PosBlue.png"
                           : kind == 1 ? u"PosGray.png"
                                       : u"PosYellow.png");
}

ilImageRef TpLayersEditorController::moveHandleImage(bool dragged, bool moved) {
    // The moved argument counts only during a drag: yellow until the row has moved, grey after.
    if (!dragged)
        return loadEditorImage(u"MoveLayerBlue.png");
    return loadEditorImage(moved ? u"MoveLayerGray.png" : u"MoveLayerYellow.png");
}

ilImageRef TpLayersEditorController::lockOverlayImage(bool locked, bool transparencyLocked) {
    // A full lock is tested first, so a layer with both locks shows only the full one. With
    // neither the result is null and no mark is drawn.
    if (locked)
        return loadEditorImage(u"LockOverlayImage.png");
    if (transparencyLocked)
        return loadEditorImage(u"LockTransparencyOverlayImage.png");
    return ilImageRef();
}

ilImageRef TpLayersEditorController::makeCornerMask(Corner corner) {
    ilImageRef mask = newRowPicture(17, 17);
    uint8_t* bytes = pictureBytes(mask.get());
    if (!bytes)
        return mask;
    // Rows are counted upward, as the paint core does: a right triangle
    // with its diagonal, 153 opaque black pixels.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            // Row 16 is the top one. For UpperLeft, x <= y turns on y + 1 pixels in row y: one at
            // the bottom and all 17 at the top.
            bool on = false;
            switch (corner) {
            case UpperLeft:
                on = x <= y;
                break;
            case LowerLeft:
                on = x + y <= 16;
                break;
            case UpperRight:
                on = x + y >= 16;
                break;
            case LowerRight:
                on = x >= y;
                break;
            }
            // Only the alpha byte is written. The colour bytes stay at the zero newRowPicture gave
            // them, which makes the pixel black, and pixels left off stay fully transparent.
            if (on)
                bytes[(size_t(y) * 17 + size_t(x)) * 4 + 3] = 255;
        }
    return mask;
}

ilImage* TpLayersEditorController::cornerMask(Corner corner) {
    // Each mask is built when first asked for and then kept in cornerMasks_, so the pointer
    // returned is borrowed from the controller. The size does not depend on the scale, so a change
    // of scale leaves the masks usable.
    if (!cornerMasks_[corner])
        cornerMasks_[corner] = makeCornerMask(corner);
    return cornerMasks_[corner].get();
}

void TpLayersEditorController::fadeImage(ilImage* image, float alpha) {
    uint8_t* bytes = pictureBytes(image);
    if (!bytes)
        return;
    // Every channel of the premultiplied pixels scaled by one byte.
    const unsigned byte = unsigned(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    const size_t n = size_t(image->getWidth()) * size_t(image->getHeight()) * 4;
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t((bytes[i] * byte + 127) / 255);
}

ilImageRef TpLayersEditorController::scaledCopy(ilImage* image, float factor) {
    if (!image || factor <= 0.0f)
        return ilImageRef();
    const int sw = int(image->getWidth()), sh = int(image->getHeight());
    // The result is at least one pixel in each direction. A 150 by 66 label at scale 2 comes with
    // the factor 120 / 66, about 1.82, and gives 273 by 120.
    const int dw = std::max(1, int(std::lround(float(sw) * factor)));
    const int dh = std::max(1, int(std::lround(float(sh) * factor)));
    // The image is first copied into a plain memory picture, because the loop below reads pixels
    // directly and the image given may be of another kind. The blender's block ends before those
    // pixels are read.
    ilImageRef source = newRowPicture(sw, sh);
    {
        ImageBlender copier(source.get());
        copier.setBlendMode(0);
        (void)copier.copyRect(0, 0, sw, sh, image, 0, 0, nullptr);
    }
    ilImageRef made = newRowPicture(dw, dh);
    const auto* from = reinterpret_cast<const uint32_t*>(pictureBytes(source.get()));
    auto* to = reinterpret_cast<uint32_t*>(pictureBytes(made.get()));
    if (!from || !to)
        return made;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // Takes the nearest source pixel without smoothing: at factor 1.82, column 272 reads
            // column 149. The limit to sw - 1 and sh - 1 keeps rounding from reading past the last
            // column or row.
            const int fx = std::min(sw - 1, int(float(x) / factor));
            const int fy = std::min(sh - 1, int(float(y) / factor));
            to[size_t(y) * size_t(dw) + size_t(x)] = from[size_t(fy) * size_t(sw) + size_t(fx)];
        }
    return made;
}

// Draws the label picture for a layer and attaches it to the layer in the paint core. It can also
// rename the layer and use up a number, so calling it again is not without effect.
void TpLayersEditorController::makeLayerLabel(int32_t row, bool numberFromRow) {
    PaintManager& paint = thePaintManager();
    const int32_t handle = paint.getLayerHandle(row, stackHandle_);
    if (handle < 0)
        return;
    // Label pictures keep one size whatever the screen's scale.
    const int saved = scaleFactor_;
    // loadEditorImage and digitImage read scaleFactor_, so setting it to 1 makes them load the
    // plain pictures. It must be put back below on every path; do not add a return in between.
    scaleFactor_ = 1;
    ilImageRef label = newRowPicture(150, 66);
    ImageBlender blender(label.get());
    blender.setBlendMode(1);
    const uint32_t flags = paint.getLayerFlags(handle, stackHandle_);
    const bool threeD = flags & kRowThreeDFlag;
    const bool text = flags & kRowTextFlag;
    ilImageRef kind = loadEditorImage(threeD ? u"Text3DLayerImage.png"
                                      : text ? u"TextTextImage.png"
                                             : u"TextLayerImage.png");
    const char* current = paint.getLayerName(row, stackHandle_);
    const std::string name = current ? current : "";
    std::string caption;
    // A layer without a name gets the camera picture and no caption. The rename at the end cannot
    // then apply, as it needs a name longer than 11 characters.
    if (name.empty()) {
        ilImageRef camera = loadEditorImage(u"CameraImage.png");
        copyPicture(blender, camera.get(), 45, 15, 64, 64);
    } else if (row == 1) {
        ilImageRef background = loadEditorImage(u"TextBackgroundImage.png");
        copyPicture(blender, background.get(), 0, 0, 140, 64);
        caption = "Background";
    } else if (threeD) {
        copyPicture(blender, kind.get(), 8, 25, 120, 54);
        caption = "3D Layer";
    } else {
        // With numberFromRow the number is the row less one, as row 1 is the background: row 2
        // becomes "Layer 01". Otherwise the controller's counter is used and moves on, even when
        // the layer then keeps its own name.
        const int n = numberFromRow ? row - 1 : nextLayerNumber_++;
        copyPicture(blender, kind.get(), 8, 22, 78, 20);
        // Two digit pictures are drawn, the second 16 pixels after the first. Only the last two
        // digits are pictured: 123 shows 2 and 3, while the caption reads "Layer 123".
        if (n > 9) {
            ilImageRef tens = digitImage((n % 100) / 10);
            ilImageRef ones = digitImage(n % 10);
            copyPicture(blender, tens.get(), 78, 0, 32, 64);
            copyPicture(blender, ones.get(), 94, 0, 32, 64);
        } else {
            ilImageRef digit = digitImage(n);
            copyPicture(blender, digit.get(), 78, 0, 32, 64);
        }
        char formatted[32];
        std::snprintf(formatted, sizeof formatted, "Layer %02d", n);
        caption = formatted;
    }
    // Restored before the label is attached, so that later drawing uses the screen's scale again.
    scaleFactor_ = saved;
    paint.setLayerAttachedImage(label.get(), handle, stackHandle_);
    // The paint core's own names give way to the label's.
    if (name.size() > 11 && name.compare(0, 11, "PaintLayer-") == 0)
        paint.setLayerName(caption.c_str(), row, stackHandle_);
}

// Draws one row of the floating editor from the paint core's present state, or gives null when the
// row has no layer. The thumbnail, marks and tools go into picture, while the slider and captions
// collect in overlay, so that the halo follows only their shapes. Heights count upward: y = 0 is
// the bottom edge.
ilImageRef TpLayersEditorController::renderRow(int32_t row, bool dragged, bool dragMoved,
                                               bool lineAtTop, bool lineAtBottom) {
    PaintManager& paint = thePaintManager();
    const int32_t handle = paint.getLayerHandle(row, stackHandle_);
    if (handle < 0)
        return ilImageRef();
    const int s = scaleFactor_;
    const int W = rowWidth(), H = rowHeight();
    ilImageRef picture = newRowPicture(W, H);
    ilImageRef overlay = newRowPicture(W, H);
    ImageBlender blender(picture.get());
    ImageBlender captions(overlay.get());
    blender.setBlendMode(1);
    captions.setBlendMode(1);

    const bool locked = paint.isLayerLocked(row, stackHandle_);
    const bool transparencyLocked = paint.getLayerPreserveTransparency(row, stackHandle_) != 0;
    const bool hidden = !paint.isLayerVisible(row, stackHandle_);
    const bool current = isCurrentRow(row);
    uint32_t flags = paint.getLayerFlags(handle, stackHandle_);
    // Drawing an unmarked layer writes to the paint core: the preferences fill the two display
    // bits once, and the mark then keeps later preference changes from overwriting the layer's own
    // choice.
    if (!paint.isLayerMarked(row, stackHandle_)) {
        flags &= ~uint32_t(kEditorThumbnailShown | kEditorNameShown);
        if (userPreferenceBool(u"Display Layer Thumbnail", true))
            flags |= kEditorThumbnailShown;
        if (userPreferenceBool(u"Display Layer Text Name", true))
            flags |= kEditorNameShown;
        paint.setLayerFlags(flags, handle);
        paint.setLayerMarked(true, row, stackHandle_);
    }
    // The label is made even when the thumbnail will be shown. It may rename the layer, so this
    // has to come before the name is read for the caption further down.
    if (!paint.getLayerAttachedImage(handle, stackHandle_))
        makeLayerLabel(row, false);

    // The layer's own picture: its label, or its thumbnail centred in the
    // part left of the row's tools.
    ilImageRef shown;
    int px = 0, py = 0;
    if (!(flags & kEditorThumbnailShown)) {
        if (ilImage* label = paint.getLayerAttachedImage(handle, stackHandle_)) {
            shown = ilImageRef(label);
            // At scale 1 the label is used at its own size. At other scales it is resized to a
            // height of 60 * s, so scale 2 gives 120.
            if (s != 1 && label->getHeight() > 0)
                shown = scaledCopy(label, float(s) * 60.0f / float(label->getHeight()));
        }
    } else {
        // The wait cursor lasts until the end of this block, covering the thumbnail call, which
        // may take time. The call's result is ignored; whether shown was filled decides if
        // anything is drawn.
        ktWaitCursor wait;
        if (paint.isInProxy(PaintManager::kCurrent))
            (void)paint.getLayerThumbnail(shown, handle, stackHandle_, float(s));
        else
            (void)paint.getLayerThumbnailUpdated(shown, handle, stackHandle_, float(s));
        if (shown) {
            // Centres within 105 by 66 units. At scale 1 a thumbnail of 85 by 56 gets px = (105 -
            // 85) / 2 = 10 and py = (66 - 56) / 2 = 5; a larger one starts at 0 rather than at a
            // negative position.
            px = std::max(0, (120 * s - 15 * s - int(shown->getWidth())) >> 1);
            py = std::max(0, (66 * s - int(shown->getHeight())) >> 1);
        }
    }
    if (shown) {
        // The current row keeps everything from 120 * s rightward free for its tools, so its
        // picture is cropped there; other rows may use the full width.
        const int w = std::min(int(shown->getWidth()), current ? 120 * s : W);
        const int h = std::min(int(shown->getHeight()), H);
        // Drawn through a copy because fading works in place, and shown may be the label attached
        // to the layer, which must stay unfaded for later repaints.
        ilImageRef copy = newRowPicture(w, h);
        ImageBlender copier(copy.get());
        copier.setBlendMode(0);
        (void)copier.copyRect(0, 0, w, h, shown.get(), 0, 0, nullptr);
        if (hidden)
            fadeImage(copy.get(), 0.2f);
        copyPicture(blender, copy.get(), px, py);
    }
    if (current) {
        ilImageRef mark = loadEditorImage(u"PrimeMMBlue.png");
        if (mark)
            copyPicture(blender, mark.get(), 45 * s,
                        int(std::trunc(double(H - int(mark->getHeight())) / 2.0)), 140 * s, 64 * s);
    }

    // The background goes under what is there.
    ktColor fill, border, line;
    // The fill is painted only on a hidden row. Other rows get the background art, and for them
    // the fill serves just as the halo's colour further down.
    rowColors(row, dragged, hidden, dragMoved, fill, border, line);
    blender.setBlendMode(2);
    if (hidden) {
        fillBox(blender, fill, 0, 0, W, H);
    } else if (ilImageRef art = loadEditorImage(u"LayerEditorBackground.png")) {
        copyPicture(blender, art.get(), 0, 0);
    }

    blender.setBlendMode(1);
    // A 3D row shows its own mark in place of the lock, so its lock state is not drawn.
    if (!(flags & kRowThreeDFlag)) {
        if (ilImageRef lock = lockOverlayImage(locked, transparencyLocked))
            copyPicture(blender, lock.get(), 5, 5);
    } else if (ilImageRef threeD = loadEditorImage(u"3DOverlayImage.png")) {
        copyPicture(blender, threeD.get(), 5 * s, 5 * s);
    }
    if (flags & kRowTextFlag)
        if (ilImageRef textMark = loadEditorImage(u"TextOverlayImage.png"))
            copyPicture(blender, textMark.get(), 5 * s,
                        int(std::trunc(double(H - int(textMark->getHeight())) / 2.0)) + 5);

    const int32_t count = paint.getLayerCount(stackHandle_);
    // With a single layer there is nowhere to move it, so the handle and its frame are left out.
    // Each grey line has a white one beside it, which gives the tool area a raised edge.
    if (current && count > 1) {
        copyPicture(blender, moveHandleImage(dragged, dragMoved).get(), 122 * s, 35 * s);
        fillBox(blender, line, 120 * s, 32 * s, s, 32 * s);
        fillBox(blender, rowColor(OpaqueWhite), 121 * s, 32 * s, s, 32 * s);
        fillBox(blender, line, 120 * s, 32 * s, 28 * s, s);
        fillBox(blender, rowColor(OpaqueWhite), 121 * s, 31 * s, 27 * s, s);
    }
    if (current) {
        copyPicture(blender, loadEditorImage(u"CustomMMBlue.png").get(), W - 28 * s, 5 * s);
        fillBox(blender, line, 120 * s, 0, s, 32 * s);
        fillBox(blender, rowColor(OpaqueWhite), 121 * s, 0, s, 32 * s);
        // This divider repeats the one of the move handle, because that block is skipped when
        // there is only one layer.
        fillBox(blender, line, 120 * s, 32 * s, 28 * s, s);
        fillBox(blender, rowColor(OpaqueWhite), 121 * s, 31 * s, 27 * s, s);
        // Only a current row gets here, so border is the CurrentBorderBlue that rowColors gives
        // current rows. It is drawn after the tools so that its four edges, each s thick, stay
        // unbroken.
        fillBox(blender, border, 0, 0, W, s);
        fillBox(blender, border, 0, H - s, W, s);
        fillBox(blender, border, 0, 0, s, H);
        fillBox(blender, border, W - s, 0, s, H);
    }
    bool overlayUsed = false;
    // A locked layer gets no opacity slider. For the others, dragging or editing the opacity wins
    // over being hidden when the colour is chosen.
    if (current && !locked) {
        const int kind = (dragged || opacityEditing_) ? 2 : hidden ? 1 : 0;
        ilImageRef slider = sliderImage(kind);
        if (slider) {
            // The slider ends just left of the tool area: with W = 150, scale 1 and a slider 10
            // wide, x is 112. The track is 62 high at scale 1 and 126 at scale 2.
            const int x = W - 29 * s - int(slider->getWidth()) + 1;
            const int track = 66 * s - 2 * s - 2;
            copyPicture(captions, slider.get(), x, s + 1, int(slider->getWidth()), track);
            if (ilImageRef mark = sliderMarkImage(kind)) {
                // The mark's whole height stays inside the track. At scale 1 with a mark 6 high,
                // opacity 0 puts it at y = 2, 0.5 at 30 and 1 at 58, so its top ends at 64, where
                // the track ends. Clamping keeps odd opacities from pushing it outside.
                const float opacity = std::clamp(currentOpacity(), 0.0f, 1.0f);
                const int y =
                    int(std::trunc(float(s + 1) + float(track - int(mark->getHeight())) * opacity));
                copyPicture(captions, mark.get(), x, y);
            }
            overlayUsed = true;
        }
    }
    if (flags & kEditorNameShown) {
        const char* name = paint.getLayerName(row, stackHandle_);
        if (ilImageRef caption = renderCaption(row, name ? name : ""))
            copyPicture(captions, caption.get(), 25, 0);
        overlayUsed = true;
    }
    static const char16_t* const kBlendCaptions[4] = {nullptr, u"Multiply", u"Add", u"Screen"};
    const int32_t mode = paint.getLayerBlendMode(handle, stackHandle_);
    // The test keeps the index inside the table and never reaches its null first entry. Normal
    // blending and modes above 3 have no caption.
    if (mode >= 1 && mode <= 3) {
        ktResourceManager* resources = ktResourceManager::instance();
        const ktString::IString text = resources ? resources->localizedString(kBlendCaptions[mode])
                                                 : ktString::IString(kBlendCaptions[mode]);
        if (ilImageRef caption = renderCaption(row, text.asUTF8()))
            copyPicture(captions, caption.get(), 0, H - 20 * s);
    }
    // The halo must be laid inside the overlay before the overlay goes onto the row; added
    // afterwards, it would have no captions to go beneath.
    if (overlayUsed) {
        haloUnderCaptions(captions, overlay.get(), fill);
        blender.setBlendMode(1);
        copyPicture(blender, overlay.get(), 0, 0);
    }

    // The separator lines are drawn last, over thumbnail, tools and captions alike. They are 2
    // pixels thick whatever the scale.
    blender.setBlendMode(0);
    const ktColor& black = rowColor(OpaqueBlack);
    if (lineAtTop) {
        fillBox(blender, black, 0, 64 * s, 150 * s, 2);
        // The masks are mostly a matter of alpha, so they are blended on; written outright, their
        // clear pixels would wipe out the row behind them. The mode is then set back for the next
        // line.
        blender.setBlendMode(1);
        copyPicture(blender, cornerMask(UpperLeft), 0, 57 * s, 9, 9);
        copyPicture(blender, cornerMask(UpperRight), 150 * s - 9 * s, 57 * s, 9, 9);
        blender.setBlendMode(0);
    }
    if (lineAtBottom) {
        fillBox(blender, black, 0, 0, 150 * s, 2);
        blender.setBlendMode(1);
        copyPicture(blender, cornerMask(LowerLeft), 0, 0, 9, 9);
        copyPicture(blender, cornerMask(LowerRight), 150 * s - 9 * s, 0, 9, 9);
    }
    return picture;
}

// Draws one row of the layer pane, or gives null without a layer. Unlike renderRow it lays the
// background first and builds upward, and it has no slider or move handle; it adds the highlight
// and the drop marker instead.
ilImageRef TpLayersEditorController::renderPaneRow(int32_t row, bool highlighted, bool dropAbove,
                                                   bool dropBelow) {
    PaintManager& paint = thePaintManager();
    const int32_t handle = paint.getLayerHandle(row, stackHandle_);
    if (handle < 0)
        return ilImageRef();
    const int s = scaleFactor_;
    const int w = rowWidth(), h = rowHeight();
    const bool hidden = !paint.isLayerVisible(row, stackHandle_);
    const bool current = isCurrentRow(row);
    // A layer drawn for the first time takes whether its row shows the
    // name from the preferences; later its own flag word says.
    uint32_t flags = paint.getLayerFlags(handle, stackHandle_);
    // This is the same first-time setup as in renderRow, so whichever of the two draws the layer
    // first settles both bits.
    if (!paint.isLayerMarked(row, stackHandle_)) {
        flags &= ~uint32_t(kEditorThumbnailShown | kEditorNameShown);
        if (userPreferenceBool(u"Display Layer Thumbnail", true))
            flags |= kEditorThumbnailShown;
        if (userPreferenceBool(u"Display Layer Text Name", true))
            flags |= kEditorNameShown;
        paint.setLayerFlags(flags, handle);
        paint.setLayerMarked(true, row, stackHandle_);
    }
    ilImageRef picture = newRowPicture(w, h);
    ImageBlender blender(picture.get());

    // Background first: a hidden row is flat grey, any other the row art.
    blender.setBlendMode(0);
    if (hidden) {
        ktUI::fillRect(&blender, paneRowColor(0), ktUI::Rectangle(0, 0, w, h));
    } else {
        // The art is loaded once and shared by later rows. If loading fails, the member stays
        // null, the row keeps its cleared background and the next visible row tries again.
        if (!paneRowBackground_)
            paneRowBackground_ =
                ktResourceManager::instance()->loadImage(u"LayerEditorBackground.png");
        if (paneRowBackground_)
            ktUI::blendImageAt(&blender, paneRowBackground_.get(), 0, 0);
    }

    // The layer's thumbnail, centred in the part left of the row's tools,
    // or its label picture at the corner when the row shows no thumbnail.
    ilImageRef thumbnail;
    const bool labelShown = !(flags & kEditorThumbnailShown);
    if (labelShown) {
        // The label is made only when it is going to be shown, so a pane row with a thumbnail uses
        // up no layer number and renames nothing.
        if (!paint.getLayerAttachedImage(handle, stackHandle_))
            makeLayerLabel(row, false);
        if (ilImage* label = paint.getLayerAttachedImage(handle, stackHandle_)) {
            thumbnail = ilImageRef(label);
            if (s != 1 && label->getHeight() > 0)
                thumbnail = scaledCopy(label, float(s) * 60.0f / float(label->getHeight()));
        }
    } else {
        ktWaitCursor wait;
        (void)paint.getLayerThumbnailUpdated(thumbnail, handle, stackHandle_, float(s));
    }
    if (thumbnail) {
        // The size is limited before the position is worked out. At scale 1 a thumbnail cropped to
        // 120 would start at (105 - 120) / 2, below zero, and is held at 0, while one 85 wide
        // starts at 10.
        const int tw = std::min(int(thumbnail->getWidth()), current ? 120 * s : w);
        const int th = std::min(int(thumbnail->getHeight()), h);
        const int x = labelShown ? 0 : std::max(0, (120 * s - 15 * s - tw) >> 1);
        const int y = labelShown ? 0 : std::max(0, (66 * s - th) >> 1);
        // The copy protects the layer's own label or thumbnail from the fading below.
        ilImageRef copy = newRowPicture(tw, th);
        ImageBlender copier(copy.get());
        copier.setBlendMode(0);
        (void)copier.copyRect(0, 0, tw, th, thumbnail.get(), 0, 0, nullptr);
        if (hidden) {
            // Faded to a fifth: every channel of the premultiplied pixels.
            auto* bytes =
                static_cast<uint8_t*>(static_cast<ilDKMemoryImg*>(copy.get())->getBuffer());
            // 51 / 255 is one fifth, and the division drops the remainder: 200 becomes 40 and 199
            // becomes 39. Without a buffer the loop does not run.
            for (size_t i = 0, n = size_t(tw) * size_t(th) * 4; bytes && i < n; ++i)
                bytes[i] = uint8_t(bytes[i] * 51 / 255);
        }
        blender.setBlendMode(1);
        ktUI::blendImageAt(&blender, copy.get(), x, y);
    }

    // The state marks: the lock at the right (none on a 3D row, which has
    // its own mark at the left), the text mark at the left, mid-height.
    blender.setBlendMode(1);
    if (!(flags & kRowThreeDFlag)) {
        if (ilImageRef lock = lockOverlayImage(paint.isLayerLocked(row, stackHandle_),
                                               paint.getLayerPreserveTransparency(row, stackHandle_) != 0))
            ktUI::blendImageAt(&blender, lock.get(), w - int(lock->getWidth()) - 4 * s, 5 * s);
    } else if (ilImageRef threeD = loadEditorImage(u"3DOverlayImage.png")) {
        ktUI::blendImageAt(&blender, threeD.get(), 5 * s, 5 * s);
    }
    if (flags & kRowTextFlag)
        if (ilImageRef textMark = loadEditorImage(u"TextOverlayImage.png"))
            ktUI::blendImageAt(&blender, textMark.get(), 5 * s,
                               int(std::trunc(double(h - int(textMark->getHeight())) / 2.0)));

    blender.setBlendMode(0);
    // A highlighted row gets the same blue frame as the current one. The mode set just above makes
    // the frame replace the pixels beneath it.
    if (current || highlighted) {
        ktUI::Color* blue = paneRowColor(1);
        ktUI::fillRect(&blender, blue, ktUI::Rectangle(0, 0, w, s));
        ktUI::fillRect(&blender, blue, ktUI::Rectangle(0, h - s, w, s));
        ktUI::fillRect(&blender, blue, ktUI::Rectangle(0, 0, s, h));
        ktUI::fillRect(&blender, blue, ktUI::Rectangle(w - s, 0, s, h));
    }
    // Captions: the name along the bottom edge when the row shows it, the
    // blend mode (none for normal) along the top. The captions go on
    // together with the name: a row without its name shows neither.
    if (flags & kEditorNameShown) {
        const char* name = paint.getLayerName(row, stackHandle_);
        // The captions get a picture of their own because the halo is made from its alpha; drawn
        // straight onto the row, the thumbnail would be part of the shape.
        ilImageRef overlay = newRowPicture(w, h);
        ImageBlender captions(overlay.get());
        captions.setBlendMode(1);
        if (ilImageRef caption = renderCaption(row, name ? name : ""))
            ktUI::blendImageAt(&captions, caption.get(), 25 * s, 0);
        static const char16_t* const kBlendCaptions[4] = {nullptr, u"Multiply", u"Add", u"Screen"};
        const int32_t mode = paint.getLayerBlendMode(handle, stackHandle_);
        // Other modes draw no second caption, and the null entry for mode 0 is not read. At scale
        // 1 with a row 66 high, the caption starts at y = 46.
        if (mode >= 1 && mode <= 3) {
            ktResourceManager* resources = ktResourceManager::instance();
            const ktString::IString text = resources
                                               ? resources->localizedString(kBlendCaptions[mode])
                                               : ktString::IString(kBlendCaptions[mode]);
            if (ilImageRef caption = renderCaption(row, text.asUTF8()))
                ktUI::blendImageAt(&captions, caption.get(), 25 * s, h - 20 * s);
        }
        // Black captions on a dark thumbnail were lost: the halo of the
        // editor's rows keeps the name readable here too, in the light of
        // the pane's own row (its grey when hidden).
        haloUnderCaptions(captions, overlay.get(), rowColor(hidden ? RowGrey : RowWhite));
        blender.setBlendMode(1);
        ktUI::blendImageAt(&blender, overlay.get(), 0, 0);
        // Back to plain writing, so the drop marker covers whatever lies along the edge. When both
        // drop flags are set, only the upper band is drawn.
        blender.setBlendMode(0);
    }
    // The drop marker: a band along the edge the dragged row would land on.
    if (dropAbove)
        ktUI::fillRect(&blender, paneRowColor(1), ktUI::Rectangle(0, 64 * s, 150 * s, 2 * s));
    else if (dropBelow)
        ktUI::fillRect(&blender, paneRowColor(1), ktUI::Rectangle(0, 0, 150 * s, 2 * s));
    return picture;
}

ktString::IString TpLayersEditorController::fitCaption(const ktString::IString& text,
                                                       float boxWidth, float size) {
    // The small picture exists only to measure text with. If it cannot be made, the text comes
    // back uncut, so the result is not certain to fit.
    TpWin32DrawImage* probe = TpWin32DrawImage::create(8, 8);
    if (!probe)
        return text;
    // Keeps the probe alive during the measuring and lets go of it on return.
    ilImageRef hold(probe);
    return fitCaption(text, boxWidth, size, probe);
}

ktString::IString TpLayersEditorController::fitCaption(const ktString::IString& text,
                                                       float boxWidth, float size,
                                                       TpWin32DrawImage* probe) {
    const ktString::IString font(kCaptionFont);
    // The probe must not be null. Text that already fits is returned as it is, without dots; past
    // this test the width is above boxWidth, so the division below has a divisor above zero for
    // any box that is not negative.
    float width = probe->measureTextSimple(text, size, font).width;
    if (width <= boxWidth)
        return text;
    // A first cut in proportion to the overflow, then four characters at a
    // time until the text and its "..." fit.
    const int32_t length = static_cast<int32_t>(text.length());
    // With 40 characters measuring 200 in a box of 100, keep starts at 40 * 100 / 200 - 1 = 19. If
    // that and the dots are still too wide, the loop tries 15, then 11.
    int32_t keep = static_cast<int32_t>(static_cast<float>(length) * boxWidth / width) - 1;
    keep = std::clamp(keep, 0, length);
    ktString::IString cut =
        ktString::IString(text.asWChar(), static_cast<uint32_t>(keep)) + ktString::IString(u"...");
    width = probe->measureTextSimple(cut, size, font).width;
    // Stopping at 0 ends the loop even when the box is narrower than the dots, and the result is
    // then just "...".
    while (width > boxWidth && keep > 0) {
        keep = std::max(0, keep - 4);
        cut = ktString::IString(text.asWChar(), static_cast<uint32_t>(keep)) +
              ktString::IString(u"...");
        width = probe->measureTextSimple(cut, size, font).width;
    }
    return cut;
}

// Draws one line of black text on a clear picture, or gives null when no picture can be made,
// which the callers test. The halo is not added here but by haloUnderCaptions, once the captions
// are together.
ilImageRef TpLayersEditorController::renderCaption(int32_t row, const char* utf8) {
    const int s = scaleFactor_;
    // The current row's caption is narrower because its tools take up the right side: 97 units
    // against 121. Twice the scale doubles both, to 194 and 242.
    const int units = isCurrentRow(row) ? 118 - 25 - 4 + 8 : 150 - 25 - 4;
    const int boxWidth = units * s;
    TpWin32DrawImage* image = TpWin32DrawImage::create(boxWidth, 24 * s);
    if (!image)
        return ilImageRef();
    ilImageRef held(image);
    // The picture is zeroed first, so only the letters have alpha; anything left over would show
    // up in the halo.
    image->fillRegion(0, 0, 0, boxWidth, 24 * s, 1, nullptr, nullptr, nullptr);
    const float size = 9.0f * static_cast<float>(s);
    // Measured on the caption's own picture: a repaint draws every row's
    // captions again, and a picture made only to measure them cost as much.
    const ktString::IString text = fitCaption(ktString::IString(utf8 ? utf8 : "", ktString::UTF8),
                                              static_cast<float>(boxWidth), size, image);
    ktColor black;
    black.setBytes(0, 0, 0, 255);
    const ktString::IString font(kCaptionFont);
    // The text has been measured and cut by now, so only the finished caption is drawn between
    // begin and end.
    image->beginDrawing();
    image->drawTextSimple(text, 2.0f * static_cast<float>(s), 2.0f * static_cast<float>(s), size,
                          &black, 0, &font, nullptr);
    image->endDrawing();
    return held;
}
