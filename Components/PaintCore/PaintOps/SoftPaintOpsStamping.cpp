// Stamping of SoftPaintOps: binding a stamp and choosing its renderer,
// placing stamps along a position stream or a polyline (with the mirrored
// copies of the symmetry tool), and the per-stroke buffers of the paint
// modes.

#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include <cstring>
#include <new>

#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/StampImpl.h"
#include "Components/PaintCore/PaintOps/XYStream.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

StampImpl* makeRenderer(StampImpl* (*create)(Stamp*, SoftPaintOps*), Stamp* stamp,
                        SoftPaintOps* owner) {
    return create ? create(stamp, owner) : nullptr;
}

bool isOnePixel(ilImage* image) {
    if (!image)
        return false;
    image->validate();
    return image->sizeX == 1 && image->sizeY == 1;
}

} // namespace

ilImage* SoftPaintOps::stampSource1Image(Stamp* s) {
    return stampPaintSourceImage(s);
}

ilImage* SoftPaintOps::stampSource2Image(Stamp* s) {
    return stampTextureSourceImage(s);
}

void SoftPaintOps::setSeparateStamps(bool separate) {
    preferSeparateStamps = separate;
}

bool SoftPaintOps::getSeparateStamps() {
    return preferSeparateStamps;
}

void SoftPaintOps::setActiveRenderer(StampImpl* renderer, Stamp* s) {
    if (renderer)
        renderer->setStamp(s);
    if (renderer == stampRenderer)
        return;
    if (stampRenderer)
        stampRenderer->setStamp(nullptr);
    stampRenderer = renderer;
}

int SoftPaintOps::setStamp(Stamp* s, StampFeedbackCallback callback) {
    refStampResource(s);
    unrefStampResource(stamp);
    stamp = s;
    if (!s) {
        setActiveRenderer(nullptr, nullptr);
        return stampRenderer ? stampRenderer->isReady() : 0;
    }

    const bool unit = isOnePixel(stampSource1Image(s));
    const bool plain = stampSource2Image(s) != nullptr && !isPaintMode1() && !isPaintMode2() &&
                       !isPaintMode3() && !isPaintMode4();
    bool useSeparate = unit ? (plain ? preferSeparateStamps : true) : false;
    if (stampSourceMode(s) == 2)
        useSeparate = true;

    const BrushResourceHooks& hooks = brushResourceHooks();
    StampImpl* picked = nullptr;
    if (callback) {
        // The feedback renderer keeps the callback it was made with.
        if (!feedbackRenderer && hooks.createFeedbackRenderer)
            feedbackRenderer = hooks.createFeedbackRenderer(s, this, callback);
        picked = feedbackRenderer;
    } else if (useSeparate) {
        if (!separateRenderer)
            separateRenderer = makeRenderer(hooks.createSeparateRenderer, s, this);
        picked = separateRenderer;
    } else {
        if (!imageRenderer)
            imageRenderer = makeRenderer(hooks.createImageRenderer, s, this);
        picked = imageRenderer;
    }
    setActiveRenderer(picked, s);
    return stampRenderer ? stampRenderer->isReady() : 0;
}

Stamp* SoftPaintOps::getStamp() {
    return stamp;
}

int SoftPaintOps::renderInto(float x, float y, ImageBox* box, bool& haveBox) {
    if (!haveBox) {
        const int status = stampRenderer->render(x, y, box);
        haveBox = status == 0;
        return status;
    }
    // A renderer that fails may leave the box as it was: start from the
    // accumulated box so that such a render grows nothing.
    ImageBox scratch = *box;
    const int status = stampRenderer->render(x, y, &scratch);
    growBox(box, &scratch);
    return status;
}

int SoftPaintOps::stampPolyline(const float (*points)[2], int count, int) {
    prepareStrokeBuffers();
    if (!stampRenderer)
        return -1;
    if (count <= 0 || !points)
        return 0;
    stampsPainted = true;
    ImageBox changed(0, 0, 0, 0, 0, 1);
    bool haveBox = false;
    int status = stampRenderer->begin();
    for (int i = 0; i < count && status == 0; ++i)
        status = renderInto(points[i][0] - 0.5f, points[i][1] - 0.5f, &changed, haveBox);
    stampRenderer->end();
    addChangedBox(&changed);
    return status;
}

int SoftPaintOps::stampAt(XYStream* positions, int) {
    if (!stampRenderer)
        return -1;
    float p[2] = {0, 0};
    if (!positions || !positions->next(p))
        return 0;
    stampsPainted = true;
    ImageBox changed(0, 0, 0, 0, 0, 0);
    bool haveBox = false;
    bool begun = false;
    bool placed = false;
    int status = 0;
    const float clipX0 = float(stampClip.x), clipX1 = float(stampClip.x + stampClip.nx);
    const float clipY0 = float(stampClip.y), clipY1 = float(stampClip.y + stampClip.ny);
    do {
        const float x = p[0], y = p[1];
        if (!(clipX0 <= x && x <= clipX1 && clipY0 <= y && y <= clipY1))
            continue;
        int cx = 0, cy = 0, w = 0, h = 0;
        queryCanvasBounds(&cx, &cy, &w, &h);
        int ox = 0, oy = 0;
        queryStackOrigin(&ox, &oy);
        // One begin for the whole run, however many positions the paint
        // limits turn away; it is always matched by an end below.
        if (!begun) {
            begun = true;
            status = stampRenderer->begin();
            if (status != 0)
                break;
        }
        if (!queryPassesLimits(x, y))
            continue;
        int lx = 0, ly = 0;
        queryLayerOffset(&lx, &ly);
        // The mirror axes are the canvas's centre lines; a layer x maps to
        // canvas x + lx + ox and its mirror back to w - x - 2 lx - 2 ox. The
        // 0.5 puts the stamp's centre on the pixel centre. Every render's box
        // reaches the changed box, the mirrored ones too.
        const float mirrorX = float(w) - x - 0.5f - float(2 * lx) - float(2 * ox);
        status = renderInto(x - 0.5f, y - 0.5f, &changed, haveBox);
        if (symmetryMirrorX)
            status = renderInto(mirrorX, y - 0.5f, &changed, haveBox);
        if (symmetryMirrorY)
            status = renderInto(x - 0.5f, float(h) - y - 0.5f - float(2 * ly) - float(2 * oy),
                                &changed, haveBox);
        if (symmetryMirrorX && symmetryMirrorY) {
            if (placed)
                queryCanvasBounds(&cx, &cy, &w, &h);
            const float mx = float(w) - x - 0.5f - float(2 * lx) - float(2 * ox);
            status = renderInto(mx, float(h) - y - 0.5f - float(2 * ly) - float(2 * oy), &changed,
                                haveBox);
        }
        placed = true;
    } while (status == 0 && positions->next(p));
    if (begun)
        stampRenderer->end();
    addChangedBox(&changed);
    return status;
}

void SoftPaintOps::setStampImage(ilImageRef image) {
    const BrushResourceHooks& hooks = brushResourceHooks();
    if (separateRenderer && hooks.copyStampImage && image)
        hooks.copyStampImage(separateRenderer, image.get());
    image.reset();
}

ilImageRef SoftPaintOps::getStampImage() {
    const BrushResourceHooks& hooks = brushResourceHooks();
    if (separateRenderer && hooks.getStampImage)
        return ilImageRef(hooks.getStampImage(separateRenderer));
    return ilImageRef();
}

void SoftPaintOps::notifyStampRenderer() {
    const BrushResourceHooks& hooks = brushResourceHooks();
    if (separateRenderer && hooks.clearStampImage)
        hooks.clearStampImage(separateRenderer);
}

ilImage* SoftPaintOps::getStrokeImage() {
    return strokeImage;
}

void SoftPaintOps::setStrokeImage(ilImage* image) {
    if (image == strokeImage)
        return;
    if (strokeImage) {
        ilImage* old = strokeImage;
        strokeImage = nullptr;
        old->unref();
    }
    if (!image || !target)
        return;
    image->validate();
    target->validate();
    if (image->channels == target->channels) {
        strokeImage = image;
        image->ref();
    }
}

void SoftPaintOps::beginBatch() {
    PaintOps::beginBatch();
    // A batch is a stroke; the buffers are also prepared for every single
    // polyline (a masked chain lays each stamp as one), which must not
    // start the carried colour afresh.
    const BrushResourceHooks& hooks = brushResourceHooks();
    if (separateRenderer && stampRenderer == separateRenderer && hooks.beginSmearStroke &&
        (isPaintMode2() || isPaintMode3() || isPaintMode4()))
        hooks.beginSmearStroke(separateRenderer);
    prepareStrokeBuffers();
}

void SoftPaintOps::prepareStrokeBuffers() {
    const bool need = stamp && (stampHasPendingOpacity(stamp) || isPaintMode1() || isPaintMode2() ||
                                isPaintMode3() || isPaintMode4());
    if (!strokeImage && stamp && need && target) {
        // Stroke images start at the middle of the 16-bit range in every
        // channel.
        target->validate();
        const uint8_t middle[4] = {127, 127, 127, 127};
        const int channels = target->channels < 4 ? target->channels : 4;
        ilSmartImage* fresh =
            new (std::nothrow) ilSmartImage(PixelValue(DataType::UChar, channels, middle));
        if (fresh) {
            fresh->ref();
            strokeImage = fresh;
        }
    }
    if (strokeImage && stamp && !need)
        setStrokeImage(nullptr);

    if (!separateRenderer || !(isPaintMode2() || isPaintMode3() || isPaintMode4()))
        return;
    const BrushResourceHooks& hooks = brushResourceHooks();
    const int w = hooks.stampImageWidth ? hooks.stampImageWidth(separateRenderer) : 0;
    const int h = hooks.stampImageHeight ? hooks.stampImageHeight(separateRenderer) : 0;
    ilImage* buffer = stampBuffer.get();
    if (buffer)
        buffer->validate();
    if (!buffer || buffer->sizeX < w || buffer->sizeY < h) {
        // The buffer only grows: a stamp image narrower on one side than the
        // buffer keeps that side.
        const int nw = buffer && buffer->sizeX > w ? buffer->sizeX : w;
        const int nh = buffer && buffer->sizeY > h ? buffer->sizeY : h;
        if (nw > 0 && nh > 0) {
            ilDKMemoryImg* fresh = new (std::nothrow)
                ilDKMemoryImg(ilSize(nw, nh, 1, 4), DataType::Char, DimensionOrder::Interleaved);
            stampBuffer = fresh;
        }
    }
    if (ilDKMemoryImg* b = dynamic_cast<ilDKMemoryImg*>(stampBuffer.get())) {
        b->validate();
        if (void* pixels = b->getBuffer())
            std::memset(pixels, 0, std::size_t(b->sizeX) * std::size_t(b->sizeY) * 4);
    }
}
