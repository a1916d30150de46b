/*
 * Turns styled text into pixels and works out where those pixels belong. A text is split into one
 * object per line, measured on a small probe image, drawn on a canvas and cropped; the crop is
 * then resampled for whatever scale and rotation the drawing left over and handed to its layer.
 * Placement is computed separately, from the block size stored in the text object, so both paths
 * have to keep turning about the centre of the block. Labels follow the same measure-then-draw
 * pattern for one framed string. Newly made images are returned with a count of 0, so the caller
 * takes the first reference.
 */
#include "Application/Shell/TpDrawImageText.h"

#include "Application/Shell/Win32/TpWin32DrawImage.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Layers/LayerTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Memory/ktQuad.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// Pixels at the layout scale, added once to the tallest run box and once more to the line: a box
// 30 high gives a line height of 50.
constexpr float kLinePadding = 10.0f;
constexpr float kLimit = 4096.0f;
constexpr double kPi = 3.14159265358979323846;

// A stretch of text in one style that lies within one line; the splitting has already taken its
// line breaks out.
struct Piece {
    std::string text;
    TextRunStyle style;
};

IString utf8(const char* text) {
    return IString(text ? text : "", ktString::UTF8);
}

// Builds the object of one line. The character pointers borrow from the pieces, so the vector must
// stay unchanged until the constructor has returned. A line without pieces is valid and becomes an
// object with a run count of 0.
LayerTextObj* lineOf(const std::vector<Piece>& pieces) {
    std::vector<char*> texts;
    std::vector<TextRunStyle> styles;
    for (const Piece& p : pieces) {
        texts.push_back(const_cast<char*>(p.text.c_str()));
        styles.push_back(p.style);
    }
    const float origin[2] = {0, 0};
    auto* line = new LayerTextObj(texts.empty() ? nullptr : texts.data(),
                                  styles.empty() ? nullptr : styles.data(),
                                  static_cast<int32_t>(pieces.size()), 1.0f, 1.0f, 0.0f, origin);
    // The reference that deleteTextLines gives back.
    line->ref();
    return line;
}

// One line's measures at the layout scale.
struct LineMeasure {
    // Tallest run box plus padding twice; just 10 for a line without runs.
    float height = 0;
    // The largest descent among the runs, so that runs of different sizes share one baseline.
    float descent = 0;
};

} // namespace

// Runs and lines are independent: a run may span several lines and a line may collect several
// runs. The runs "ab" and "c\nd" give the lines "ab" + "c" and "d". A null text object gives one
// line without runs.
LayerTextObj** splitTextLines(const LayerTextObj* textObject, int32_t& lineCount) {
    lineCount = 1;
    std::vector<std::vector<Piece>> lines(1);
    for (int32_t r = 0; textObject && r < textObject->runCount; ++r) {
        const char* text = textObject->getText(r);
        const TextRunStyle* style = textObject->getRunStyle(r);
        std::string s = text ? text : "";
        size_t start = 0;
        for (;;) {
            size_t nl = s.find('\n', start);
            if (nl == std::string::npos) {
                // Keeps the rest of the run after its last break. The second condition keeps a run
                // that was empty from the start, so that its font still gives the line a height.
                if (start < s.size() || (start == 0 && s.empty()))
                    lines.back().push_back(Piece{s.substr(start), *style});
                break;
            }
            std::string before = s.substr(start, nl - start);
            // A piece that held only a break becomes an empty run.
            if (!before.empty() || lines.back().empty())
                lines.back().push_back(Piece{before, *style});
            lines.emplace_back();
            ++lineCount;
            // A break at the very end of a run has already opened the next line, so the loop stops
            // here and adds no empty piece: "a\n" gives the line "a" and a line that later runs
            // may fill.
            start = nl + 1;
            if (start == s.size())
                break;
        }
    }
    auto** out = new LayerTextObj*[static_cast<size_t>(lineCount)];
    for (int32_t i = 0; i < lineCount; ++i)
        out[i] = lineOf(lines[static_cast<size_t>(i)]);
    return out;
}

void deleteTextLines(LayerTextObj** lines, int32_t count) {
    if (!lines)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (lines[i])
            lines[i]->unref();
    delete[] lines;
}

bool renderTextObject(const LayerTextObj* textObject, int32_t& width, int32_t& height,
                      TpWin32DrawImage** image, float* scale) {
    // The outputs are cleared before any early return, so a caller that gets false sees size 0 and
    // a null image.
    width = height = 0;
    if (image)
        *image = nullptr;
    if (!textObject)
        return false;
    float sx = 1, sy = 1;
    textObject->getScale(&sx, &sy);
    // One scale serves both axes, as a font has a single size. With scales (2, 1) the text is
    // drawn at 2 and the caller has to squeeze it vertically; with (0.5, 0.5) it is drawn at 1 and
    // shrunk afterwards.
    const float layoutScale = std::max({sx, sy, 1.0f});
    int32_t lineCount = 0;
    LayerTextObj** lines = splitTextLines(textObject, lineCount);

    // Measure.
    TpWin32DrawImage* probe = TpWin32DrawImage::create(10, 10);
    // From here on each early exit has to release the lines.
    if (!probe) {
        deleteTextLines(lines, lineCount);
        return false;
    }
    probe->ref();
    probe->beginDrawing();
    std::vector<LineMeasure> measures(static_cast<size_t>(lineCount));
    float fullWidth = 0, fullHeight = 0;
    for (int32_t i = 0; i < lineCount; ++i) {
        const LayerTextObj* line = lines[i];
        float lineTop = 0, lineWidth = 0, descent = 0;
        for (int32_t r = 0; r < line->runCount; ++r) {
            const TextRunStyle* style = line->getRunStyle(r);
            const char* text = line->getText(r);
            // An empty run would measure as nothing, so a sample with tall and deep letters takes
            // its place and an empty line keeps its height. The sample's width counts too, which
            // can only make the canvas wider; the crop removes the surplus.
            bool blank = !text || !*text || std::strcmp(text, "\n") == 0;
            IString runText = blank ? IString(u"Mj|(\n") : utf8(text);
            IString font = utf8(style->fontName);
            float size = style->size * layoutScale;
            TpDrawRect box;
            // Passing a box makes this a measurement, so the 10 x 10 probe is large enough for
            // text of any size.
            probe->drawText(runText, 0, 0, size, &style->color, 0, &font, &box, style->bold != 0,
                            style->italic != 0, style->underline != 0, style->strikeOut != 0, 0);
            lineTop = std::max(lineTop, box.height + kLinePadding);
            lineWidth += box.width;
            float spacing, runDescent;
            probe->fontMetrics(spacing, runDescent, font, size, style->bold != 0,
                               style->italic != 0, style->underline != 0, style->strikeOut != 0);
            descent = std::max(descent, runDescent);
        }
        LineMeasure& m = measures[static_cast<size_t>(i)];
        m.height = lineTop + kLinePadding;
        m.descent = descent;
        fullHeight += m.height;
        fullWidth = std::max(fullWidth, lineWidth);
    }
    probe->endDrawing();
    probe->unref();

    // Keep within 4096 pixels: scale down what was scaled up, cut the rest.
    float outScale = layoutScale;
    // The other side shrinks by the same factor to keep the proportions. A layout at scale 2 that
    // is 8192 wide and 1000 high becomes 4096 by 500 at scale 1. A text laid out at 1 keeps its
    // scale and loses what lies beyond the limit.
    if (fullWidth > kLimit) {
        if (outScale > 1.0f) {
            outScale = outScale * kLimit / fullWidth;
            fullHeight = fullHeight * kLimit / fullWidth;
        }
        fullWidth = kLimit;
    }
    // Tests the height left by the width step, so both reductions can apply one after the other.
    // If the first one brought the scale down to 1 or less, the height is cut instead.
    if (fullHeight > kLimit) {
        if (outScale > 1.0f) {
            outScale = outScale * kLimit / fullHeight;
            fullWidth = fullWidth * kLimit / fullHeight;
        }
        fullHeight = kLimit;
    }

    // Draw.
    TpWin32DrawImage* canvas = TpWin32DrawImage::create(static_cast<int32_t>(fullWidth),
                                                        static_cast<int32_t>(fullHeight));
    if (!canvas) {
        deleteTextLines(lines, lineCount);
        return false;
    }
    canvas->ref();
    canvas->fillRegion(0, 0, 0, canvas->width(), canvas->height(), 1, nullptr, nullptr, nullptr);
    canvas->beginDrawing();
    // Converts the measures, taken at the layout scale, to the scale of the drawing; 1 unless a
    // limit was hit.
    const float ratio = outScale / layoutScale;
    float y = fullHeight;
    const IString space(u" ");
    for (int32_t i = 0; i < lineCount; ++i) {
        const LayerTextObj* line = lines[i];
        const LineMeasure& m = measures[static_cast<size_t>(i)];
        // y grows upwards, so lines are placed from the top down. On a canvas 100 high, a line of
        // height 50 and descent 8 at ratio 1 gets y = 100 - 50 + 8 + 10 = 68; drawing it with a
        // line offset of 8 puts the bottom of its box at 60.
        y = y - m.height * ratio + m.descent * ratio + kLinePadding * ratio;
        float x = 0;
        for (int32_t r = 0; r < line->runCount; ++r) {
            const char* text = line->getText(r);
            if (!text || !*text)
                continue;
            const TextRunStyle* style = line->getRunStyle(r);
            IString runText = utf8(text);
            IString font = utf8(style->fontName);
            float size = style->size * outScale;
            bool b = style->bold != 0, it = style->italic != 0, u = style->underline != 0,
                 st = style->strikeOut != 0;
            canvas->drawText(runText, x, y, size, &style->color, 0, &font, nullptr, b, it, u, st,
                             m.descent);
            // These two calls only measure, to find where the next run starts. A run box of 50 and
            // a space of 6 advance x by 44, or by the full 50 when the run itself ends with a
            // space.
            TpDrawRect runBox, spaceBox;
            canvas->drawText(runText, x, y, size, &style->color, 0, &font, &runBox, b, it, u, st,
                             0);
            canvas->drawText(space, x, y, size, &style->color, 0, &font, &spaceBox, b, it, u, st,
                             0);
            bool endsWithSpace = text[std::strlen(text) - 1] == ' ';
            x += runBox.width - (endsWithSpace ? 0.0f : spaceBox.width);
        }
    }
    canvas->endDrawing();
    deleteTextLines(lines, lineCount);

    // Crop to what was drawn.
    auto* smart = new ilSmartImage(canvas);
    smart->ref();
    smart->shrinkWrap(false);
    ImageBox box;
    smart->getBounds(&box);
    width = box.nx;
    height = box.ny;
    // With an empty crop the image stays null although the function returns true, so callers that
    // need pixels have to test the image as well as the result.
    if (image && width > 0 && height > 0) {
        TpWin32DrawImage* cropped = TpWin32DrawImage::create(width, height);
        if (cropped) {
            cropped->fillRegion(0, 0, 0, width, height, 1, nullptr, nullptr, nullptr);
            cropped->copyRegionFrom(0, 0, 0, width, height, 1, smart, box.x, box.y, box.z,
                                    nullptr, true);
        }
        *image = cropped;
    }
    // The wrapper goes before the canvas it was built on.
    smart->unref();
    canvas->unref();
    if (scale)
        *scale = outScale;
    return true;
}

void rasterizeTextLayer(int32_t layerHandle) {
    PaintManager& manager = thePaintManager();
    const LayerTextObj* text = manager.getLayerTextObj(layerHandle);
    if (!text) {
        int32_t x = 0, y = 0, width = 0, height = 0;
        manager.getCanvasBounds(&x, &y, &width, &height, -2);
        TpWin32DrawImage* blank = TpWin32DrawImage::create(width, height);
        if (!blank)
            return;
        // The image starts with a count of 0; this reference keeps it alive while it is filled and
        // handed over, and drops it at the end of the scope.
        ilImageRef hold(blank);
        blank->fillRegion(0, 0, 0, width, height, 1, nullptr, nullptr, nullptr);
        manager.setLayerImage(blank, layerHandle);
        return;
    }
    int32_t width = 0, height = 0;
    TpWin32DrawImage* drawn = nullptr;
    float drawnScale = 1.0f;
    if (!renderTextObject(text, width, height, &drawn, &drawnScale) || !drawn)
        return;
    ilImageRef hold(drawn);
    float sx = 1.0f, sy = 1.0f;
    text->getScale(&sx, &sy);
    // What remains after drawing: an object scale of (2, 1) drawn at 2 leaves (1, 0.5). If the
    // size limit reduced the drawing to 1, the whole (2, 1) remains for the resampling.
    sx /= drawnScale;
    sy /= drawnScale;
    const float radians = text->getRotation();
    ilImageRef result(drawn);
    if (sx != 1.0f || sy != 1.0f || radians != 0.0f) {
        // The origin is not used here, since placeTextLayer derives the layer's offset on its own.
        float originX = 0, originY = 0;
        result = ilImageRef(transformImage(drawn, sx, sy, radians, float(width) / 2.0f,
                                           float(height) / 2.0f, originX, originY));
    }
    // A null result means the turned or scaled picture was too large; the layer then keeps its
    // pixels.
    if (result)
        manager.setLayerImage(result.get(), layerHandle);
}

void placeTextLayer(int32_t position) {
    PaintManager& manager = thePaintManager();
    const int32_t handle = position == PaintManager::kCurrent
                               ? PaintManager::kCurrent
                               : manager.getLayerHandle(position, PaintManager::kCurrent);
    // A negative handle other than the current-layer marker means that no layer was found.
    LayerTextObj* text = handle == PaintManager::kCurrent || handle >= 0
                             ? manager.getLayerTextObj(handle)
                             : nullptr;
    if (!text)
        return;
    if (text->pixelOffsetX <= 0 || text->pixelOffsetY <= 0) {
        // A text that was never measured (read from a file, say): the
        // block's size at scale 1, unturned, is what it is placed by.
        ResourceRef<LayerTextObj> plain(new LayerTextObj(*text));
        plain->setScale(1.0f, 1.0f);
        plain->setRotation(0.0f);
        int32_t width = 0, height = 0;
        if (renderTextObject(plain.get(), width, height, nullptr, nullptr))
            text->setPixelOffset(width, height);
    }
    float scale[2] = {1.0f, 1.0f};
    text->getScale(&scale[0], &scale[1]);
    const float size[2] = {float(text->pixelOffsetX), float(text->pixelOffsetY)};
    const float half[2] = {size[0] / 2.0f, size[1] / 2.0f};
    const float corner[2] = {0.0f, 0.0f};
    float origin[2] = {0.0f, 0.0f}, bounds[2] = {0.0f, 0.0f};
    // The block is taken at (0, 0) and turned about its middle, so the origin is the shift of its
    // lower-left corner. A 200 x 100 block at scale 2 gives (-100, -50); for a text at (500, 400)
    // the layer then starts at (300, 300), and being 400 x 200 it has its middle at (500, 400).
    transformedBounds(corner, size, scale, text->getRotation(), half, origin, bounds);
    LayerTransform move;
    move.transform.reset();
    // Whole pixels keep the freshly drawn letters crisp, and round down as
    // a new text layer is centred on the canvas.
    move.x = std::floor(text->positionX - half[0] + origin[0]);
    move.y = std::floor(text->positionY - half[1] + origin[1]);
    move.position = position;
    move.redraw = false;
    // A text may be moved partly off the canvas and still be edited there.
    move.freePlacement = true;
    manager.moveLayer(move, PaintManager::kCurrent);
}

// The alignment argument is ignored: text is always set flush right. Without a probe the given
// image comes back undrawn, which is null if none was given.
ilImage* renderLabel(TpDrawImage* image, const IString& text, float size, int32_t) {
    const ktColor clear(0, 0, 0, 0);
    ktColor ink, fill;
    ink.setBytes(92, 103, 109, 255);
    fill.setBytes(222, 230, 235, 255);
    const IString arial(u"Arial");
    TpWin32DrawImage* probe = TpWin32DrawImage::create(32, 32);
    if (!probe)
        return image;
    probe->ref();
    TpDrawRect box;
    probe->drawTextSimple(text, 0, 0, size, nullptr, 0, &arial, &box);
    probe->unref();
    // Four pixels of margin on each side: a text box of 50.2 x 20.5 gives a label of 59 x 29.
    int32_t width = static_cast<int32_t>(std::ceil(box.width + 8));
    int32_t height = static_cast<int32_t>(std::ceil(box.height + 8));
    if (!image) {
        // A new image gets 15 extra transparent columns to the right of the frame. A given image
        // keeps its size and is wiped completely, so it can be reused for a changed text.
        image = TpWin32DrawImage::create(width + 15, height);
        if (!image)
            return nullptr;
    }
    image->fillRectWithColor(0, 0, image->width(), image->height(), clear);
    image->beginDrawing();
    image->drawRectangle(TpDrawRect{1, 1, static_cast<float>(width - 2),
                                    static_cast<float>(height - 2)},
                         &ink, &fill, 1, nullptr, 0);
    image->drawTextSimple(text, static_cast<float>(width - 4), 4, size, &ink, 2, &arial, nullptr);
    image->endDrawing();
    return image;
}

ilImage* renderLabelImage(TpDrawImage* image, const IString& text, float scale) {
    return renderLabel(image, text, 18.0f * scale, 2);
}

// Works by setting the placement on the source itself, so the source must not be in use elsewhere
// during the call. The origin stays (0, 0) when null is returned.
ilDKMemoryImg* transformImage(ilDKMemoryImg* image, float sx, float sy, float radians,
                              float pivotX, float pivotY, float& originX, float& originY) {
    originX = originY = 0;
    if (!image)
        return nullptr;
    image->validate();
    const int32_t w = image->sizeX, h = image->sizeY;
    image->setRotZoom(sx, sy, static_cast<float>(radians * 180.0 / kPi), pivotX, pivotY);
    int32_t tw = 0, th = 0, left = 0, top = 0;
    image->getTransformedBounds(0, 0, w, h, &tw, &th, &left, &top);
    // One more pixel each way for partly covered edges. The limit is tested after this, so bounds
    // of 4095 still pass and 4096 do not.
    tw += 1;
    th += 1;
    ilDKMemoryImg* result = nullptr;
    if (tw <= 4096 && th <= 4096 && tw > 0 && th > 0) {
        result = new ilDKMemoryImg(ilSize(tw, th, 1, image->channels), DataType::UChar,
                                   DimensionOrder::Interleaved);
        result->fillRegion(0, 0, 0, tw, th, 1, nullptr, nullptr, nullptr);
        result->validate();
        image->resampleRect(0, 0, static_cast<float>(w), static_cast<float>(h),
                            result->getBuffer(), 0, 0, tw, th);
        originX = static_cast<float>(left);
        originY = static_cast<float>(top);
    }
    // Reached on failure too, so the source does not keep the temporary placement.
    image->setRotZoom(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    return result;
}

void transformedBounds(const float position[2], const float size[2], const float scale[2],
                       float radians, const float pivot[2], float origin[2], float outSize[2]) {
    ktQuad quad = ktQuad::fromRect(position[0], position[1], size[0], size[1]);
    // The pivot is moved to the origin first because scaling and turning act about it. Scaling has
    // to precede turning, or unequal factors would skew the rectangle. A 200 x 100 rectangle at
    // (0, 0), turned a quarter about (100, 50), gets the origin (50, -50) and the size 100 x 200.
    quad.translate(-pivot[0], -pivot[1]);
    quad.scale(scale[0], scale[1]);
    quad.rotate(static_cast<float>(radians * 180.0 / kPi));
    quad.translate(pivot[0], pivot[1]);
    ktQuad bounds = quad.boundingQuad();
    origin[0] = bounds.p[0].x;
    origin[1] = bounds.p[0].y;
    outSize[0] = bounds.p[2].x - bounds.p[0].x;
    outSize[1] = bounds.p[2].y - bounds.p[0].y;
}
