/*
 * Builds a framed copy of a thumbnail from eight border pictures in one of three looks. The public
 * frame methods make sure the pieces are loaded, then pass the set for their look to one shared
 * routine that composes the result in a new image. The scale decides both which pictures are
 * loaded and how wide the border is, so changing it replaces the shared pieces. Images framed
 * earlier are separate and keep their old size.
 */
#include "Application/Panes/TpGalleryIconGenerator.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ScaledImage.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows follow the order of sets in loadPieces (highlight, selected, normal) and columns follow the
// Piece enum. Changing one order without the other puts pictures in the wrong look or place.
const char16_t* const kPieceNames[3][8] = {
    {u"highlight_top.png", u"highlight_bottom.png", u"highlight_left.png", u"highlight_right.png",
     u"highlight_bottom_left.png", u"highlight_bottom_right.png", u"highlight_top_left.png",
     u"highlight_top_right.png"},
    {u"selected_top.png", u"selected_bottom.png", u"selected_left.png", u"selected_right.png",
     u"selected_bottom_left.png", u"selected_bottom_right.png", u"selected_top_left.png",
     u"selected_top_right.png"},
    {u"normal_top.png", u"normal_bottom.png", u"normal_left.png", u"normal_right.png",
     u"normal_bottom_left.png", u"normal_bottom_right.png", u"normal_top_left.png",
     u"normal_top_right.png"},
};

/// Copies the source's lower-left w x h to (x, y), replacing; clipped to
/// what the source has, so a piece meant for one scale used at a larger one
/// leaves the rest of its place transparent instead of reading past it.
void copyClipped(ImageBlender& blender, ilImage* source, int x, int y, int w, int h) {
    // A piece that is not there is skipped, and its place stays transparent.
    if (!source)
        return;
    // A 12 x 12 corner meant for a 24 x 24 place, for example, fills only the lower-left 12 x 12
    // of it.
    const int cw = std::min(w, int(source->getWidth()));
    const int ch = std::min(h, int(source->getHeight()));
    if (cw > 0 && ch > 0)
        blender.copyRect(x, y, cw, ch, source, 0, 0, nullptr);
}

} // namespace

TpGalleryIconGenerator::TpGalleryIconGenerator() = default;

TpGalleryIconGenerator::~TpGalleryIconGenerator() = default;

TpGalleryIconGenerator& TpGalleryIconGenerator::instance() {
    static TpGalleryIconGenerator generator;
    return generator;
}

int TpGalleryIconGenerator::borderWidth() const {
    // Adding 0.5 rounds to the nearest pixel: scale 1.3 gives 15.6 + 0.5, truncated to 16.
    return int(scale_ * 12.0f + 0.5f);
}

int TpGalleryIconGenerator::sideLength() const {
    return int(scale_ * 128.0f + 0.5f);
}

void TpGalleryIconGenerator::setScale(float scale) {
    if (scale == scale_)
        return;
    scale_ = scale;
    // The release must come before the load, since loadPieces returns at once while it still holds
    // the top highlight piece.
    releasePieces();
    loadPieces();
}

void TpGalleryIconGenerator::releasePieces() {
    for (int i = 0; i < 8; ++i) {
        highlight_[i] = nullptr;
        selected_[i] = nullptr;
        normal_[i] = nullptr;
    }
}

void TpGalleryIconGenerator::loadPieces() {
    // This one piece stands for all 24, so the frame methods can call here every time and pay only
    // for this test once it is loaded.
    if (highlight_[Top])
        return;
    ktResourceManager* resources = ktResourceManager::instance();
    // The mode belongs to the shared resource manager, so it is saved here and put back after the
    // reads; otherwise later loads elsewhere would use this generator's scale.
    const int previous = resources->imageScaleMode();
    resources->setImageScaleMode(scale_ > 1.0f ? 1 : 0);
    ilImageRef* sets[3] = {highlight_, selected_, normal_};
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 8; ++i)
            sets[s][i] = resources->loadImage(ktString::IString(kPieceNames[s][i]));
    resources->setImageScaleMode(previous);
    ++loads_;
}

ilImageRef TpGalleryIconGenerator::frameNormal(ilImage* thumbnail) {
    loadPieces();
    return frame(thumbnail, normal_);
}

ilImageRef TpGalleryIconGenerator::frameHighlight(ilImage* thumbnail) {
    loadPieces();
    return frame(thumbnail, highlight_);
}

ilImageRef TpGalleryIconGenerator::frameSelected(ilImage* thumbnail) {
    loadPieces();
    return frame(thumbnail, selected_);
}

ilImageRef TpGalleryIconGenerator::frame(ilImage* thumbnail, const ilImageRef pieces[8]) {
    if (!thumbnail)
        return ilImageRef();
    const int w = thumbnail->getWidth();
    const int h = thumbnail->getHeight();
    const int b = borderWidth();
    const int s = sideLength();
    // The border is added on both sides, with four channels per pixel: a 100 x 60 thumbnail at
    // scale 1 gives 124 x 84, and so 41664 bytes to clear.
    const ilSize size(w + 2 * b, h + 2 * b, 1, 4);
    ilImageRef framed(new ilDKMemoryImg(size, DataType::UChar, DimensionOrder::Interleaved));
    auto* memory = static_cast<ilDKMemoryImg*>(framed.get());
    memory->validate();
    // Zeroed pixels are fully transparent, which is what shows wherever a piece is missing or too
    // small.
    if (memory->getBuffer())
        std::memset(memory->getBuffer(), 0, size_t(w + 2 * b) * size_t(h + 2 * b) * 4);
    ImageBlender blender(framed.get());
    blender.setBlendMode(0);

    // The origin is the lower-left corner, so bottom pieces sit at y 0 and top pieces at h + b.
    copyClipped(blender, pieces[BottomLeft].get(), 0, 0, b, b);
    copyClipped(blender, pieces[TopLeft].get(), 0, h + b, b, b);
    copyClipped(blender, pieces[TopRight].get(), w + b, h + b, b, b);
    copyClipped(blender, pieces[BottomRight].get(), w + b, 0, b, b);

    // Side pieces are stretched to the thumbnail's length; the resampled
    // copies are made for this frame only.
    auto stretched = [](ilImage* piece, float sx, float sy) {
        ilImageRef made;
        if (piece) {
            // The reference held by made is taken before the unref gives up the one that came with
            // the pointer; the other order could destroy the image first.
            ilDKMemoryImg* scaled = makeScaledImage(piece, sx, sy);
            made = scaled;
            if (scaled)
                scaled->unref();
        }
        return made;
    };
    ilImageRef left = pieces[Left], right = pieces[Right];
    // Sides are stretched only along their length, by the ratio to the nominal side: at scale 1 a
    // thumbnail 64 high uses 64 / 128 = 0.5. At exactly the nominal length the loaded piece is
    // used as it is.
    if (s != h && s > 0) {
        left = stretched(pieces[Left].get(), 1.0f, float(h) / float(s));
        right = stretched(pieces[Right].get(), 1.0f, float(h) / float(s));
    }
    copyClipped(blender, left.get(), 0, b, b, h);
    copyClipped(blender, right.get(), w + b, b, b, h);
    ilImageRef top = pieces[Top], bottom = pieces[Bottom];
    if (s != w && s > 0) {
        top = stretched(pieces[Top].get(), float(w) / float(s), 1.0f);
        bottom = stretched(pieces[Bottom].get(), float(w) / float(s), 1.0f);
    }
    copyClipped(blender, top.get(), b, h + b, w, b);
    copyClipped(blender, bottom.get(), b, 0, w, b);

    copyClipped(blender, thumbnail, b, b, w, h);
    return framed;
}
