/*
 * Compares SoftPaintOps::rect_copy, which walks source and target page by page, with a reference
 * that runs the same blend kernels once over flat copies of the pixels. Random scenarios supply
 * images, masks, strokes, scales and blend states; the reference is computed first because the
 * real call changes the same images. Dither state is global and is set to the same value before
 * both runs. Further tests pin single rules with hand-worked numbers: clipping, scaling, page
 * locks, failures, channel masks, opacity and extreme positions.
 */
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/PaintOps/PaintOpsScalePrivate.h"
#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"
#include "Components/PaintCore/Pixel/PaintSpans.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace PaintOpsTest;

namespace {

using Probe = SoftPaintOpsProbe;

// Pixels of a box as bytes in the image's own pixel size.
struct Flat {
    int bpp = 4;
    std::vector<uint8_t> bytes;
    // Gives null for an empty plane, which is how an absent stroke, mask or restore image is
    // handed to the blend calls in reference().
    void* data() { return bytes.empty() ? nullptr : bytes.data(); }
};

// Copies a box of the image into a tightly packed buffer, so its row length is box.nx pixels. A
// zero or negative extent gives an empty buffer and no read. The size takes one byte per channel,
// so the image has to hold 8-bit samples.
Flat readFlat(ilImage* image, const ImageBox& box) {
    image->validate();
    Flat f;
    f.bpp = image->channels;
    f.bytes.assign(std::size_t(box.nx > 0 ? box.nx : 0) * std::size_t(box.ny > 0 ? box.ny : 0) *
                       std::size_t(f.bpp),
                   0);
    if (!f.bytes.empty())
        image->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, f.bytes.data(), box.x, box.y, 0,
                          box.nx, box.ny, 1, nullptr);
    return f;
}

// A paged image is asked for the box it has data in, which may start at negative positions.
// Another image starts at (0, 0) and has its size, which is read after validate().
ImageBox dataBoundsOf(ilImage* image) {
    if (auto* paged = dynamic_cast<ilOXRImage*>(image)) {
        ImageBox b;
        paged->getBounds(&b);
        return b;
    }
    image->validate();
    return ImageBox(0, 0, 0, image->sizeX, image->sizeY, 1);
}

bool isSmart(ilImage* image) {
    image->validate();
    return image->imageKind == 100;
}

// Checks that a test image got back as many releases as it gave locks, with no stray or misaligned
// ones and none still live. Other image types have no ledger and pass through unchecked, which
// includes the real smart images.
void expectLedgerBalanced(ilImage* image, const char* what) {
    if (auto* paged = dynamic_cast<PagedTestImage*>(image)) {
        SCOPED_TRACE(what);
        EXPECT_EQ(paged->locks, paged->releases);
        EXPECT_EQ(paged->strayReleases, 0);
        EXPECT_EQ(paged->misalignedLocks, 0);
        EXPECT_TRUE(paged->live.empty());
    }
}

// Everything one rect_copy call depends on.
struct Scenario {
    // The scenario owns these images; the operations object gets plain pointers to them, so it
    // must not outlive the scenario.
    std::unique_ptr<ilImage> target, source, mask, restore;
    ilImageRef stroke; // held: the paint operations count their stroke image
    ilImageRef stampBuffer;
    int x = 0, y = 0, w = 0, h = 0, srcX = 0, srcY = 0;
    float fx = 1, fy = 1;
    int src = 1, dst = 7, paintMode = 0, blendMode = 0, preserve = 0;
    bool restoreMode = false;
    // These defaults are the neutral colours: with the pair (1, 0) and no scaling they make a
    // plain copy, which randomScenario() steers away from.
    float colours[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    int enables[4] = {1, 1, 1, 1};
    std::string describe() const {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "rect (%d,%d %dx%d) from (%d,%d) f (%g,%g) pair (%d,%d) mode %d blend %d "
                      "restore %d preserve %d mask %d stroke %d tc %d sc %d",
                      x, y, w, h, srcX, srcY, double(fx), double(fy), src, dst, paintMode,
                      blendMode, int(restoreMode), preserve, mask != nullptr, bool(stroke),
                      target->channels, source->channels);
        return buf;
    }
};

// Puts the scenario's state on the implementation under test. reference() sets the same blend
// state on its own probe, so a setting added here has to be added there as well, or the two
// results drift apart. The stamp buffer is attached by runScenarios().
void applyState(Probe& ops, const Scenario& s) {
    ops.setBlendFunc(s.src, s.dst);
    ops.setPaintMode(s.paintMode);
    ops.setBlendMode(s.blendMode);
    ops.setPreserveTransparency(s.preserve);
    ops.setColors(s.colours[0], s.colours[1], s.colours[2], s.colours[3], s.colours[4],
                  s.colours[5], s.colours[6], s.colours[7]);
    ops.setChannelMaskArray(s.enables);
    ops.setCoverageMask(s.mask.get());
    ops.setRestoreImage(s.restore.get());
    ops.setRestoreMode(s.restoreMode);
    if (s.stroke)
        ops.setStrokeImage(s.stroke.get());
}

// The expected result: the dispatcher run once on flat copies of target,
// source, mask, stroke and restore pixels, and once per part outside the
// source's data with the fill value and no mask.
struct Expected {
    // The target rectangle after clipping. The target, stroke and restore copies are cut to this
    // box, so their rows are r.nx pixels long and a target position becomes an index by
    // subtracting r.x and r.y.
    ImageBox r;
    ImageBox sourceData; // before the copy: a smart image's read leases grow it
    Flat target, stroke, source;
    std::vector<uint32_t> stampBuffer;
};

// Builds the expected pixels without page walks. It has to run before the real rect_copy, since it
// reads the target, source, stroke and stamp buffer as they are at that moment. It works on copies
// and so leaves those images' pixels to the real call.
Expected reference(const Scenario& s) {
    Expected e;
    ImageBox r(s.x, s.y, 0, s.w, s.h, 1);
    // A smart target isn't limited to its size, so its rectangle stays whole; a memory target
    // clips. A rectangle at x = -3 with width 10 keeps columns 0 to 6 there.
    if (!isSmart(s.target.get()))
        r = ImageBox::intersect(r, ImageBox(0, 0, 0, s.target->sizeX, s.target->sizeY, 1));
    e.r = r;
    e.target = readFlat(s.target.get(), r);
    ilImage* strokeImage = s.stroke.get();
    if (strokeImage)
        e.stroke = readFlat(strokeImage, r);
    const ImageBox sb = dataBoundsOf(s.source.get());
    e.sourceData = sb;
    e.source = readFlat(s.source.get(), sb);
    if (s.stampBuffer) {
        uint32_t* b = wordsOf(static_cast<ilDKMemoryImg*>(s.stampBuffer.get()));
        e.stampBuffer.assign(b, b + s.stampBuffer->sizeX * s.stampBuffer->sizeY);
    }
    if (r.nx < 1 || r.ny < 1 || (s.src == 0 && s.dst == 1)) // (ZERO, ONE) keeps the target
        return e;

    // A second implementation with the same state blends the flat copies.
    std::unique_ptr<ilDKMemoryImg> twin(newMemoryImage(1, 1, s.target->channels));
    // The twin's one-pixel image gives the probe a target with the right channel count. The pixels
    // to blend reach blendRect and blendMapped through pointers, so its size doesn't matter.
    Probe ops(twin.get());
    ops.setBlendFunc(s.src, s.dst);
    ops.setPaintMode(s.paintMode);
    ops.setBlendMode(s.blendMode);
    ops.setPreserveTransparency(s.preserve);
    ops.setColors(s.colours[0], s.colours[1], s.colours[2], s.colours[3], s.colours[4],
                  s.colours[5], s.colours[6], s.colours[7]);
    ops.setChannelMaskArray(s.enables);
    ops.setCoverageMask(s.mask.get());
    ops.setRestoreMode(s.restoreMode);
    ilImageRef buffer;
    // The blends get a private copy of the stamp buffer. Writing into the scenario's own one would
    // give the real call a different starting state.
    if (s.stampBuffer) {
        buffer = newMemoryImage(s.stampBuffer->sizeX, s.stampBuffer->sizeY, 4);
        std::memcpy(wordsOf(static_cast<ilDKMemoryImg*>(buffer.get())), e.stampBuffer.data(),
                    e.stampBuffer.size() * 4);
        ops.stampBuffer = buffer;
    }
    const uint32_t writeMask = ops.getChannelWriteMask();
    const int tc = s.target->channels, sc = s.source->channels;
    PixelValue fill;
    fill.convert(s.source->getFillValue(), DataType::UChar, sc);
    // Restore pixels take part when both the image and the mode are set; otherwise the plane stays
    // empty and a null pointer goes to the blend.
    const bool withRestore = s.restore && s.restoreMode;
    Flat restore = withRestore ? readFlat(s.restore.get(), r) : Flat();

    if (s.fx == 1 && s.fy == 1) {
        // The unscaled case. src is the part of the source rectangle that has data, in source
        // coordinates.
        const ImageBox src = ImageBox::intersect(ImageBox(s.srcX, s.srcY, 0, s.w, s.h, 1), sb);
        const int dx = s.x - s.srcX, dy = s.y - s.srcY;
        // Moves that part into target coordinates. With x = 5 and srcX = 2, dx is 3, so source
        // column 4 covers target column 7.
        const ImageBox covered(src.x + dx, src.y + dy, 0, src.nx, src.ny, 1);
        const ImageBox inside = ImageBox::intersect(r, covered);
        Flat mask;
        // The mask's origin lies under the corner (srcX, srcY) of the source rectangle, not under
        // the target, so source column src.x reads mask column src.x - srcX.
        if (s.mask && src.nx > 0 && src.ny > 0)
            mask = readFlat(s.mask.get(),
                            ImageBox(src.x - s.srcX, src.y - s.srcY, 0, src.nx, src.ny, 1));
        // Each plane has its own origin: the target copy starts at r, the source copy at sb and
        // the mask copy at src. Subtracting dx takes a target column back to the source, then the
        // plane's origin is subtracted. With dx = 3 and sb.x = 1, target column 7 is column 3 of
        // the source copy.
        if (inside.nx > 0 && inside.ny > 0)
            ops.blendRect(inside.x - r.x, inside.y - r.y, inside.nx, inside.ny, e.target.data(),
                          r.nx, tc, writeMask, e.source.data(), sb.nx, sc, inside.x - dx - sb.x,
                          inside.y - dy - sb.y, static_cast<uint8_t*>(mask.data()), src.nx,
                          inside.x - dx - src.x, inside.y - dy - src.y, e.stroke.data(),
                          restore.data());
        // What the data doesn't cover is blended from the fill value, passed as one pixel with a
        // row length of 0. The mask is left out here, while stroke and restore pixels still take
        // part.
        BoxDifferenceIterator pieces(r, covered);
        while (pieces.next()) {
            const ImageBox& p = pieces.piece;
            if (p.nx > 0 && p.ny > 0)
                ops.blendRect(p.x - r.x, p.y - r.y, p.nx, p.ny, e.target.data(), r.nx, tc,
                              writeMask, fill.samples, 0, sc, 0, 0, nullptr, 0, 0, 0,
                              e.stroke.data(), restore.data());
        }
    } else {
        // The factors enlarge the source, so a step of one target pixel moves 1 / fx in the
        // source. The target rectangle itself isn't changed by them.
        const float ix = 1.0f / s.fx, iy = 1.0f / s.fy;
        std::vector<int> colMap(std::size_t(r.nx)), rowMap(std::size_t(r.ny));
        // The value -1 means that no column or row with source data has been found yet.
        int cLo = -1, cHi = -1, rLo = -1, rHi = -1;
        for (int i = 0; i < r.nx; ++i) {
            // With fx = 0.5, s.x = 3 and srcX = 1, target column 5 reads source column 2 * 2 + 1 =
            // 5. Measuring from s.x rather than r.x keeps the mapping the same when the left edge
            // is clipped.
            colMap[std::size_t(i)] = nearestInt(ix * float(r.x + i - s.x) + float(s.srcX));
            if (colMap[std::size_t(i)] >= sb.x && colMap[std::size_t(i)] < sb.x + sb.nx) {
                // The factors are positive, so the map never decreases and the columns with data
                // form one run. The first hit and the last hit therefore describe it fully.
                cLo = cLo < 0 ? i : cLo;
                cHi = i;
            }
        }
        for (int j = 0; j < r.ny; ++j) {
            rowMap[std::size_t(j)] = nearestInt(iy * float(r.y + j - s.y) + float(s.srcY));
            if (rowMap[std::size_t(j)] >= sb.y && rowMap[std::size_t(j)] < sb.y + sb.ny) {
                rLo = rLo < 0 ? j : rLo;
                rHi = j;
            }
        }
        // Stays empty when columns or rows miss the data altogether; then the whole rectangle is
        // blended from the fill value below.
        ImageBox n(0, 0, 0, 0, 0, 1);
        if (cLo >= 0 && rLo >= 0) {
            n = ImageBox(r.x + cLo, r.y + rLo, 0, cHi - cLo + 1, rHi - rLo + 1, 1);
            // The box of source pixels between the first and last mapped ones, ends included. It
            // decides how much of the mask is read.
            const ImageBox cov(colMap[std::size_t(cLo)], rowMap[std::size_t(rLo)], 0,
                               colMap[std::size_t(cHi)] - colMap[std::size_t(cLo)] + 1,
                               rowMap[std::size_t(rHi)] - rowMap[std::size_t(rLo)] + 1, 1);
            Flat mask;
            if (s.mask)
                mask = readFlat(s.mask.get(),
                                ImageBox(cov.x - s.srcX, cov.y - s.srcY, 0, cov.nx, cov.ny, 1));
            // The maps hold source positions, but the flat source copy starts at sb, so its origin
            // is taken off. The unchanged maps are still needed for cov.
            std::vector<int> colRel(colMap), rowRel(rowMap);
            for (int& c : colRel)
                c -= sb.x;
            for (int& c : rowRel)
                c -= sb.y;
            // blendMapped takes its start positions by pointer and its ends as inclusive indexes.
            // The last two arguments turn a column of the source copy into one of the mask copy:
            // with sb.x = 2 and cov.x = 5, source column 6 is copy column 4 and mask column 4 + 2
            // - 5 = 1.
            int colPos = cLo, rowPos = rLo;
            ops.blendMapped(&colPos, &rowPos, cHi, rHi, e.target.data(), r.nx, tc, writeMask,
                            e.source.data(), sb.nx, sb.ny, sc, colRel.data(), rowRel.data(),
                            static_cast<uint8_t*>(mask.data()), cov.nx, sb.x - cov.x, sb.y - cov.y);
        }
        // Unlike the unscaled case, no stroke or restore pixels are passed on the scaled path. A
        // scaled scenario with a stroke image is thus expected to leave that image unchanged.
        BoxDifferenceIterator pieces(r, n);
        while (pieces.next()) {
            const ImageBox& p = pieces.piece;
            if (p.nx > 0 && p.ny > 0)
                ops.blendRect(p.x - r.x, p.y - r.y, p.nx, p.ny, e.target.data(), r.nx, tc,
                              writeMask, fill.samples, 0, sc, 0, 0, nullptr, 0, 0, 0, nullptr,
                              nullptr);
        }
    }
    // Takes back what the blends made of the private copy, to be compared with the real stamp
    // buffer afterwards.
    if (buffer) {
        uint32_t* b = wordsOf(static_cast<ilDKMemoryImg*>(buffer.get()));
        e.stampBuffer.assign(b, b + e.stampBuffer.size());
    }
    return e;
}

// Paged images of the scenarios: the test image with its lock ledger and
// pages of any size, or the paged store's own smart image (pages of 128).
bool gRealSmart = false;

// Returns a new image that the caller has to take over. The page sizes matter for the paged test
// image alone; a memory image is one page and the real smart image uses its own. The low bytes of
// fill become the fill value, and the whole w x h area then gets random pixels.
ilImage* randomImage(std::mt19937& rng, int channels, bool smart, int w, int h, int pageW,
                     int pageH, uint32_t fill) {
    ilImage* image;
    if (smart && gRealSmart) {
        uint8_t samples[4];
        std::memcpy(samples, &fill, 4);
        image = new ilSmartImage(PixelValue(DataType::UChar, channels, samples));
    } else if (smart) {
        image = new PagedTestImage(channels, pageW, pageH, w, h, true, fill);
    } else {
        auto* memory = newMemoryImage(w, h, channels);
        uint8_t samples[4];
        std::memcpy(samples, &fill, 4);
        memory->setFillValue(PixelValue(DataType::UChar, channels, samples));
        image = memory;
    }
    const ImageBox all(0, 0, 0, w, h, 1);
    std::vector<uint32_t> words(std::size_t(w * h));
    for (auto& v : words)
        v = randomWord(rng);
    writeWords(image, all, words);
    return image;
}

// Makes box the data bounds of a paged image: the test image answers it as
// told; a smart image is made anew holding random pixels in the box only.
void setDataBounds(std::mt19937& rng, std::unique_ptr<ilImage>& image, const ImageBox& box) {
    // Just the answer changes here: the pixels written earlier stay in the test image.
    if (auto* paged = dynamic_cast<PagedTestImage*>(image.get())) {
        paged->dataBounds = box;
        return;
    }
    image->validate();
    // The new image keeps the old fill value, which is what the area outside box is expected to
    // blend from. The box must have positive extents, because their product sizes the pixel
    // buffer.
    auto* fresh = new ilSmartImage(image->getFillValue());
    std::vector<uint32_t> words(std::size_t(box.nx * box.ny));
    for (auto& v : words)
        v = randomWord(rng);
    writeWords(fresh, box, words);
    image.reset(fresh);
}

// Draws one test case. All choices come from the one generator, so adding, removing or moving a
// draw changes this scenario and the ones after it for a given seed. Later blocks may replace the
// source or adjust the geometry to meet what a mode needs, so their order matters.
Scenario randomScenario(std::mt19937& rng, int index) {
    static const int kCodes[6] = {0, 1, 6, 7, 8, 9};
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    Scenario s;
    const int tc = pick(4) == 0 ? 1 : 4;
    const int sc = pick(4) == 0 ? 1 : 4;
    const bool smartTarget = pick(2) == 0, smartSource = pick(2) == 0;
    const int tw = 12 + pick(30), th = 12 + pick(30);
    const int sw = 10 + pick(30), sh = 10 + pick(30);
    const int pw = pick(2) ? 8 : 13, ph = pick(2) ? 8 : 6;
    s.target.reset(randomImage(rng, tc, smartTarget, tw, th, pw, ph, randomWord(rng)));
    s.source.reset(randomImage(rng, sc, smartSource, sw, sh, pick(2) ? 8 : 11, pick(2) ? 8 : 7,
                               randomWord(rng)));
    if (smartSource) {
        // The data box may start up to 3 pixels before the origin and end past the image size, so
        // the source rectangle often meets it partly and both data and fill get blended.
        const int bx = pick(sw / 2) - 3, by = pick(sh / 2) - 3;
        setDataBounds(rng, s.source, ImageBox(bx, by, 0, 4 + pick(sw), 4 + pick(sh), 1));
    }
    // Positions start up to 10 pixels before the target and extents go up to 32, so rectangles
    // overhang the edges and may miss a memory target entirely.
    s.x = pick(tw + 10) - 10;
    s.y = pick(th + 10) - 10;
    s.w = 1 + pick(32);
    s.h = 1 + pick(32);
    s.srcX = pick(sw + 8) - 8;
    s.srcY = pick(sh + 8) - 8;
    if (pick(3) == 0) {
        // The factor 1.0 is among them, so one axis can be scaled alone. If both draw it, the case
        // is an unscaled one.
        static const float kFactors[] = {0.5f, 0.75f, 1.5f, 2.0f, 3.0f, 1.0f};
        s.fx = kFactors[pick(6)];
        s.fy = kFactors[pick(6)];
    }
    s.src = kCodes[pick(6)];
    s.dst = kCodes[pick(6)];
    if (pick(3) == 0) {
        // Coverage masks: memory or paged with pages of their own size, laid
        // under the source rectangle.
        const int mw = 6 + pick(40), mh = 6 + pick(40);
        if (pick(2))
            s.mask.reset(randomImage(rng, 1, false, mw, mh, 0, 0, 0));
        else
            s.mask.reset(randomImage(rng, 1, true, mw, mh, pick(2) ? 8 : 5, pick(2) ? 8 : 9, 0));
    }
    if (pick(4) == 0)
        for (float& c : s.colours)
            c = float(pick(256)) / 255.0f;
    if (pick(5) == 0)
        for (int& e : s.enables)
            e = pick(2);
    // The layer blend modes are varied with the pair (1, 7) alone; with other pairs the mode stays
    // 0.
    if (s.src == 1 && s.dst == 7)
        s.blendMode = pick(6);
    s.preserve = pick(4) == 0 ? 1 : 0;

    // The stroke image shares the target's page geometry.
    if (tc == 4 && pick(3) == 0) {
        if (smartTarget)
            s.stroke = randomImage(rng, 4, true, tw, th, pw, ph, randomWord(rng));
        else
            s.stroke = randomImage(rng, 4, false, tw, th, 0, 0, 0);
    }
    // Paint modes need a coverage mask and stroke pixels; modes 2 to 4 a
    // stamp buffer over a one-page source. Mode 1 paints the first source
    // pixel of each row, so its source is one colour throughout.
    if (index % 5 == 0 && tc == 4 && sc == 4 && s.mask && s.stroke) {
        s.paintMode = 1 + pick(4);
        if (s.paintMode >= 2) {
            // Replaces the source drawn above, whatever its kind, so smartSource no longer
            // describes it. The stamp buffer gets the same size.
            s.source.reset(randomImage(rng, 4, false, sw, sh, 0, 0, randomWord(rng)));
            s.stampBuffer = newMemoryImage(sw, sh, 4);
            uint32_t* b = wordsOf(static_cast<ilDKMemoryImg*>(s.stampBuffer.get()));
            for (int i = 0; i < sw * sh; ++i)
                b[i] = randomWord(rng);
        } else {
            const uint32_t c = randomWord(rng);
            // Filling the data bounds is enough to make the source's own pixels uniform. For a
            // paged source these may differ from sw x sh.
            const ImageBox all = dataBoundsOf(s.source.get());
            writeWords(s.source.get(), all, std::vector<uint32_t>(std::size_t(all.nx * all.ny), c));
        }
    }
    // Restore mode: weights from a one-channel source, restore pixels from a
    // smart image with the target's page geometry.
    if (index % 7 == 3) {
        s.restoreMode = true;
        // Under a memory target the restore pages are as large as its one
        // page, so those are test images.
        const bool real = gRealSmart;
        // randomImage() reads this flag, so it is switched off while a memory target's restore
        // image is made and put back right after.
        gRealSmart = real && smartTarget;
        s.restore.reset(randomImage(rng, tc, true, tw, th, smartTarget ? pw : tw,
                                    smartTarget ? ph : th, randomWord(rng)));
        gRealSmart = real;
        // In three of four cases the source becomes a one-channel image; otherwise the one drawn
        // earlier stays. The new image has no data box set by setDataBounds(), so its bounds are
        // its own.
        if (pick(4) != 0)
            s.source.reset(randomImage(rng, 1, smartSource, sw, sh, 8, 8, randomWord(rng)));
    }
    // A plain replace goes to the image library's copy, not the walk.
    const bool plainCopy = s.src == 1 && s.dst == 0 && s.fx == 1 && s.fy == 1 &&
                           s.colours[0] == 1 && s.colours[1] == 1 && s.colours[2] == 1 &&
                           s.colours[3] == 1 && s.colours[4] == 0 && s.colours[5] == 0 &&
                           s.colours[6] == 0 && s.colours[7] == 0;
    // One step of 1/255 in one colour is enough to make the colours non-neutral. The pair (1, 0)
    // is then still tested, but through the walk that reference() models.
    if (plainCopy)
        s.colours[4] = 1.0f / 255.0f;
    // fillByTargetAlpha treats the lead of each row apart, so its result
    // depends on where a part outside the source's data starts: run it where
    // the source covers the whole rectangle.
    if (s.src == 8 && s.dst == 0) {
        s.fx = s.fy = 1;
        // Asks the image itself instead of smartSource, because the source may have been replaced
        // above.
        if (isSmart(s.source.get())) {
            setDataBounds(rng, s.source, ImageBox(s.srcX, s.srcY, 0, s.w, s.h, 1));
        } else {
            s.srcX = s.srcY = 0;
            // A memory source can't be given other bounds, so the rectangle shrinks to fit it:
            // with sw = 12, a width of 30 becomes 12.
            s.w = std::min(s.w, sw);
            s.h = std::min(s.h, sh);
        }
    }
    return s;
}

} // namespace

namespace {

// Runs count scenarios from one seed. For each, the expected result is taken first, the dither is
// put back, the real call is made on the scenario's images and the pixels and lock ledgers are
// compared. The trace names the index and the parameters, so a failing case can be found again.
void runScenarios(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    const int saved = stampSourceIsConstant;
    stampSourceIsConstant = 0; // the masked colour blends take their source per pixel
    for (int index = 0; index < count; ++index) {
        Scenario s = randomScenario(rng, index);
        SCOPED_TRACE(testing::Message() << "scenario " << index << ": " << s.describe());
        Pixel::resetPixelDitherState();
        // The counter starts at another value per scenario, so dithering is compared at different
        // phases: index 0 starts at 1, index 5 at 16.
        Pixel::pixelDither.ditherCounter = uint32_t(index * 3 + 1);
        // Captured to keep messages of the reference run out of the test output; the text is
        // dropped.
        testing::internal::CaptureStdout();
        const Expected want = reference(s);
        testing::internal::GetCapturedStdout();
        // The reference blends may have used the dither. Both fields are set again, since a use
        // still marked would move the counter on when the next call starts, and the two runs would
        // dither differently.
        Pixel::pixelDither.ditherUsed = 0;
        Pixel::pixelDither.ditherCounter = uint32_t(index * 3 + 1);

        Probe ops(s.target.get());
        applyState(ops, s);
        if (s.stampBuffer)
            ops.stampBuffer = s.stampBuffer;
        testing::internal::CaptureStdout();
        const int result =
            ops.rect_copy(s.x, s.y, s.w, s.h, s.source.get(), s.srcX, s.srcY, nullptr, s.fx, s.fy);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << printed;
        // Nothing of the target is touched, so there is nothing to compare; the call must still
        // have returned 0.
        if (want.r.nx < 1 || want.r.ny < 1)
            continue;
        const Flat got = readFlat(s.target.get(), want.r);
        ASSERT_EQ(got.bytes, want.target.bytes);
        if (s.stroke) {
            ASSERT_EQ(readFlat(s.stroke.get(), want.r).bytes, want.stroke.bytes);
        }
        if (s.paintMode >= 2) {
            // Compared over the bounds noted before the copy, because reading may have enlarged a
            // smart image's bounds. The reference blend got its source copy by pointer, so this is
            // the source as that blend left it.
            ASSERT_EQ(readFlat(s.source.get(), want.sourceData).bytes, want.source.bytes);
            uint32_t* b = wordsOf(static_cast<ilDKMemoryImg*>(s.stampBuffer.get()));
            ASSERT_EQ(std::vector<uint32_t>(b, b + want.stampBuffer.size()), want.stampBuffer);
        }
        // The stroke is detached before the ledgers are read, so that ops no longer refers to it
        // when its locks are counted.
        ops.setStrokeImage(nullptr);
        expectLedgerBalanced(s.target.get(), "target");
        expectLedgerBalanced(s.source.get(), "source");
        if (s.mask)
            expectLedgerBalanced(s.mask.get(), "mask");
        if (s.stroke)
            expectLedgerBalanced(s.stroke.get(), "stroke");
        if (s.restore)
            expectLedgerBalanced(s.restore.get(), "restore");
        // The ledger checks don't end the function by themselves. Stopping here keeps one broken
        // rule from being reported for hundreds of scenarios.
        if (::testing::Test::HasFailure())
            break;
    }
    stampSourceIsConstant = saved;
}

} // namespace

TEST(RectCopy, EqualsTheDispatcherOverFlatCopies) {
    gRealSmart = false;
    runScenarios(2024, 700);
}

TEST(RectCopy, EqualsTheDispatcherOverFlatCopiesOfSmartImages) {
    // The flag is global and picks the image type in randomImage(), so it is cleared again for the
    // tests that follow.
    gRealSmart = true;
    runScenarios(77, 500);
    gRealSmart = false;
}

namespace {

// A target of one smart-like paged image and an implementation on it.
struct PagedFixture {
    PagedTestImage target{4, 8, 8, 32, 32, true, 0};
    Probe ops{&target};
};

// Returns the box that the operations have gathered so far. It is up to the caller to reset it
// between two copies that are to be looked at separately.
ImageBox changedSinceReset(PaintOps& ops) {
    ImageBox out;
    ops.getChangedBounds(&out, true, false, false);
    return out;
}

} // namespace

TEST(RectCopy, ScalesTheTargetRectangleAndSkipsAnEmptyOne) {
    std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(16, 16, 4));
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(16, 16, 4));
    SoftPaintOps ops(target.get());
    ops.setBlendFunc(1, 7);
    ops.setScale(0.5f, 1);
    // Half scale puts x = 3 at 1.5, which lands on 2, and the width of 3 comes out as 1. The
    // vertical factor is 1, so the height stays 2.
    EXPECT_EQ(ops.rect_copy(3, 0, 3, 2, source.get(), 0, 0, nullptr, 1, 1), 0);
    EXPECT_EQ(changedSinceReset(ops), ImageBox(2, 0, 0, 1, 2, 1));
    ops.resetChangedBounds();
    EXPECT_EQ(ops.rect_copy(1, 0, 1, 2, source.get(), 0, 0, nullptr, 1, 1), 0); // width' 0
    EXPECT_EQ(changedSinceReset(ops).nx, 0);
}

TEST(RectCopy, ZeroOneKeepsTheTargetButGrowsTheChangedBox) {
    std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(8, 8, 4));
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(8, 8, 4));
    std::fill(wordsOf(source.get()), wordsOf(source.get()) + 64, 0xffffffffu);
    SoftPaintOps ops(target.get());
    ops.setBlendFunc(0, 1);
    EXPECT_EQ(ops.rect_copy(1, 1, 3, 3, source.get(), 0, 0, nullptr, 1, 1), 0);
    // Word 9 is pixel (1, 1), the first one inside the rectangle. White source pixels would show
    // if anything had been written.
    EXPECT_EQ(wordsOf(target.get())[9], 0u);
    EXPECT_EQ(changedSinceReset(ops), ImageBox(1, 1, 0, 3, 3, 1));
}

TEST(RectCopy, IncompatibleFormatsReportAndFailWithoutGrowingTheBox) {
    std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(8, 8, 4));
    std::unique_ptr<ilDKMemoryImg> rgb(newMemoryImage(8, 8, 3));
    auto* floats =
        new ilDKMemoryImg(ilSize(8, 8, 1, 4), DataType::Float, DimensionOrder::Interleaved);
    // Takes ownership of floats; the plain pointer is kept just for the loop below.
    std::unique_ptr<ilDKMemoryImg> floatImage(floats);
    SoftPaintOps ops(target.get());
    ops.setBlendFunc(1, 7);
    for (ilImage* source : {static_cast<ilImage*>(rgb.get()), static_cast<ilImage*>(floats)}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ops.rect_copy(0, 0, 4, 4, source, 0, 0, nullptr, 1, 1), -1);
        EXPECT_EQ(
            testing::internal::GetCapturedStdout(),
            "SoftPaintOps::rect_copy unable to blend due to image format incompatibilities\n");
    }
    // Both refusals come before anything is recorded, so a caller sees no changed area for them.
    EXPECT_EQ(changedSinceReset(ops).nx, 0);
}

TEST(RectCopy, ChannelMapsOfTheLayout) {
    std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(4, 1, 4));
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(4, 1, 4));
    std::fill(wordsOf(source.get()), wordsOf(source.get()) + 4, 0xffffffffu);
    SoftPaintOps ops(target.get());
    ops.setBlendFunc(1, 7);
    struct Case {
        int32_t map[4];
        int result;
        uint32_t pixel;
    };
    // An entry of -1 leaves that channel unwritten. White over a target of 0 gives 0xffffffff, and
    // keeping bits 16-23 at 0 turns it into 0xff00ffff. The refused map leaves the cleared target
    // at 0.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 0xffffffffu},  // the identity
        {{0, -1, 2, 3}, 0, 0xff00ffffu}, // channel 1 (bits 16-23) kept
        {{1, 0, 2, 3}, -1, 0u},          // a reordering is refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.map[0] << c.map[1] << c.map[2] << c.map[3]);
        std::fill(wordsOf(target.get()), wordsOf(target.get()) + 4, 0u);
        PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4, c.map);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ops.rect_copy(0, 0, 4, 1, source.get(), 0, 0, &layout, 1, 1), c.result);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(wordsOf(target.get())[2], c.pixel);
    }
}

TEST(RectCopy, ScaleTwoReadsSourceColumnsByNearestNeighbour) {
    std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(4, 1, 4));
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(4, 1, 4));
    for (uint32_t i = 0; i < 4; ++i)
        wordsOf(source.get())[i] = 0xff000000u | i;
    SoftPaintOps ops(target.get());
    ops.setBlendFunc(1, 0);
    ops.setColors(1, 1, 1, 1, 0, 0, 0, 0);
    // Half a source pixel per step gives 0, 0.5, 1 and 1.5, which round to columns 0, 1, 1 and 2.
    // The scale also keeps the pair (1, 0) off the plain copy.
    EXPECT_EQ(ops.rect_copy(0, 0, 4, 1, source.get(), 0, 0, nullptr, 2, 1), 0);
    const uint32_t* t = wordsOf(target.get());
    EXPECT_EQ(t[0] & 0xff, 0u);
    EXPECT_EQ(t[1] & 0xff, 1u);
    EXPECT_EQ(t[2] & 0xff, 1u);
    EXPECT_EQ(t[3] & 0xff, 2u);
}

TEST(RectCopy, SmartTargetIsNotClippedAndLocksPagesByTheirOrigin) {
    PagedTestImage target(4, 128, 128, 10, 10, true, 0);
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(2, 2, 4));
    std::fill(wordsOf(source.get()), wordsOf(source.get()) + 4, 0xff102030u);
    SoftPaintOps ops(&target);
    ops.setBlendFunc(1, 7);
    EXPECT_EQ(ops.rect_copy(-1, 130, 1, 1, source.get(), 0, 0, nullptr, 1, 1), 0);
    ASSERT_FALSE(target.lockedAt.empty());
    // Page origins round down, also below zero: with pages of 128, column -1 belongs to the page
    // at -128 and row 130 to the one at 128. Division that truncates would give column 0 instead.
    EXPECT_EQ(target.lockedAt[0], std::make_pair(-128, 128));
    EXPECT_EQ(target.pixel(-1, 130), 0xff102030u);
    expectLedgerBalanced(&target, "target");
}

TEST(RectCopy, SourcePageUnderSeveralTargetPagesIsLockedOncePerWalk) {
    PagedTestImage target(4, 8, 8, 64, 64, true, 0);
    PagedTestImage source(4, 32, 32, 64, 64, true, 0xff808080u);
    source.dataBounds = ImageBox(0, 0, 0, 64, 64, 1);
    SoftPaintOps ops(&target);
    ops.setBlendFunc(1, 7);
    // The target rectangle spans columns 3 to 52 and rows 5 to 44, which is 7 x 6 = 42 pages of 8.
    // Locking per target page would show up as far more source locks than the four expected.
    EXPECT_EQ(ops.rect_copy(3, 5, 50, 40, &source, 1, 2, nullptr, 1, 1), 0);
    // Source pages under (1, 2) .. (50, 41): 2 x 2 of them, each locked once.
    EXPECT_EQ(source.locks, 4);
    expectLedgerBalanced(&source, "source");
    expectLedgerBalanced(&target, "target");

    source.locks = source.releases = 0;
    // Scaled, the last column reads 49 / 1.5 + 1, about 34, and the last row 39 / 1.25 + 2, about
    // 33. Both still cross the border at 32, so the same 2 x 2 source pages are needed.
    EXPECT_EQ(ops.rect_copy(3, 5, 50, 40, &source, 1, 2, nullptr, 1.5f, 1.25f), 0);
    EXPECT_EQ(source.locks, 4);
    expectLedgerBalanced(&source, "scaled source");
}

TEST(RectCopy, CoverageIsReadInPlaceWhenOneMaskPageHoldsIt) {
    PagedFixture f;
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(40, 40, 4));
    PagedTestImage mask(1, 16, 16, 64, 64, true, 0xff);
    f.ops.setBlendFunc(6, 7);
    f.ops.setCoverageMask(&mask);
    // The mask is aligned with the source rectangle, so this reads mask columns and rows 0 to 7
    // although the source starts at (4, 4). They lie in one 16 x 16 page, which is locked and used
    // directly.
    EXPECT_EQ(f.ops.rect_copy(0, 0, 8, 8, source.get(), 4, 4, nullptr, 1, 1), 0);
    EXPECT_EQ(mask.reads, 0);
    EXPECT_EQ(mask.locks, 1);
    // Now mask columns 0 to 19 are needed, which crosses the page border at 16, so the coverage is
    // read into a buffer.
    EXPECT_EQ(f.ops.rect_copy(0, 0, 20, 8, source.get(), 4, 4, nullptr, 1, 1), 0);
    EXPECT_EQ(mask.reads, 1); // across a mask page border: a buffer of its own
    expectLedgerBalanced(&mask, "mask");

    // The same wide copy again, so the read takes place and fails. The call must report it and
    // still give back the locks it holds on mask and target.
    mask.readStatus = 3;
    EXPECT_EQ(f.ops.rect_copy(0, 0, 20, 8, source.get(), 4, 4, nullptr, 1, 1), -1);
    expectLedgerBalanced(&mask, "mask after a failed read");
    expectLedgerBalanced(&f.target, "target after a failed read");
}

TEST(RectCopy, TheDitherMovesOnOncePerDitheringCall) {
    PagedFixture f;
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(40, 40, 4));
    std::fill(wordsOf(source.get()), wordsOf(source.get()) + 1600, 0x80404040u);
    Pixel::resetPixelDitherState();
    f.ops.setBlendFunc(6, 7); // dithers
    for (uint32_t call = 1; call <= 3; ++call) {
        // The rectangle spans 4 x 4 target pages of 8, yet the counter moves by one per call.
        // Pages of one copy therefore share a dither phase.
        EXPECT_EQ(f.ops.rect_copy(0, 0, 30, 30, source.get(), 0, 0, nullptr, 1, 1), 0);
        EXPECT_EQ(Pixel::pixelDither.ditherCounter, call - 1); // moved on at the next call
    }
    f.ops.setBlendFunc(1, 7); // does not dither
    EXPECT_EQ(f.ops.rect_copy(0, 0, 30, 30, source.get(), 0, 0, nullptr, 1, 1), 0);
    // The third dithering call left its use pending, so this call still moves the counter from 2
    // to 3. It uses no dither itself, and the next call finds nothing to move.
    EXPECT_EQ(Pixel::pixelDither.ditherCounter, 3u);
    EXPECT_EQ(f.ops.rect_copy(0, 0, 30, 30, source.get(), 0, 0, nullptr, 1, 1), 0);
    EXPECT_EQ(Pixel::pixelDither.ditherCounter, 3u);
}

TEST(RectCopy, AFailedLockEndsTheWalkReleasesEverythingAndFails) {
    // Failing at the first, second and fourth source lock covers a walk that has nothing yet and
    // walks that are already under way.
    for (int failAt : {0, 1, 3}) {
        SCOPED_TRACE(failAt);
        PagedFixture f;
        PagedTestImage source(4, 8, 8, 32, 32, true, 0xff000000u);
        source.failLockAt = failAt;
        f.ops.setBlendFunc(1, 7);
        EXPECT_EQ(f.ops.rect_copy(0, 0, 30, 30, &source, 0, 0, nullptr, 1, 1), -1);
        // The box stays empty after a failed call, even when locks before the failing one
        // succeeded.
        EXPECT_EQ(changedSinceReset(f.ops).nx, 0);
        expectLedgerBalanced(&source, "source");
        expectLedgerBalanced(&f.target, "target");
    }
}

TEST(RectCopy, ScaledWalkEndsWhenTheKernelWritesNothing) {
    PagedTestImage target(1, 8, 8, 32, 32, true, 0x11);
    PagedTestImage source(1, 8, 8, 32, 32, true, 0xff);
    Probe ops(&target);
    ops.setBlendFunc(1, 7);
    ops.setChannelMask(0, 1, 1, 1); // the one channel may not be written
    // A kernel that may not write the single channel is no error: the call returns 0, the target
    // keeps 0x11 and the source locks are given back.
    EXPECT_EQ(ops.rect_copy(0, 0, 20, 20, &source, 0, 0, nullptr, 2, 2), 0);
    EXPECT_EQ(target.pixel(5, 5), 0x11u);
    expectLedgerBalanced(&source, "source");
}

TEST(RectCopy, ScaledWalkSkipsASourceColumnWithoutAPage) {
    PagedTestImage target(4, 8, 8, 32, 32, true, 0);
    PagedTestImage source(4, 8, 8, 32, 32, true, 0xff0000ffu);
    // At a factor of 0.5, target columns 4 to 7 read source columns 8 to 14, which in the first
    // rows fall on this absent page. The walk has to go on without failing, and pixel (0, 0) comes
    // from the page at the origin.
    source.noPageAt.insert({8, 0});
    Probe ops(&target);
    ops.setBlendFunc(1, 7);
    EXPECT_EQ(ops.rect_copy(0, 0, 16, 16, &source, 0, 0, nullptr, 0.5f, 0.5f), 0);
    EXPECT_EQ(target.pixel(0, 0), 0xff0000ffu);
    expectLedgerBalanced(&source, "source");
}

TEST(RectCopy, PlainReplaceCopiesThroughTheImageLibraryKeepingDisabledChannels) {
    std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(4, 2, 4));
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(4, 2, 4));
    std::fill(wordsOf(target.get()), wordsOf(target.get()) + 8, 0x11223344u);
    std::fill(wordsOf(source.get()), wordsOf(source.get()) + 8, 0xaabbccddu);
    SoftPaintOps ops(target.get());
    // No blend state is set, so the default one makes this a plain replace.
    EXPECT_EQ(ops.rect_copy(0, 0, 4, 2, source.get(), 0, 0, nullptr, 1, 1), 0);
    EXPECT_EQ(wordsOf(target.get())[5], 0xaabbccddu);
    std::fill(wordsOf(target.get()), wordsOf(target.get()) + 8, 0x11223344u);
    // The copy's channel map names the image library's channel 1 (bits
    // 8-15) for enable 1.
    ops.setChannelMask(1, 0, 1, 1);
    EXPECT_EQ(ops.rect_copy(0, 0, 4, 2, source.get(), 0, 0, nullptr, 1, 1), 0);
    // Bits 8-15 keep the target's 0x33 and the rest comes from the source. In the blend walk the
    // same enable stands for bits 16-23, so the expected word can't be carried over between the
    // two paths.
    EXPECT_EQ(wordsOf(target.get())[5], 0xaabb33ddu);
}

TEST(RectCopy, SmartTargetHeldToABoxIsClippedToIt) {
    ilImageRef target(new ilSmartImage(PixelValue(DataType::UChar, 4, nullptr)));
    // A plain pointer to reach the smart image's own fields; target keeps the reference.
    ilSmartImage* smart = static_cast<ilSmartImage*>(target.get());
    writeWords(smart, ImageBox(0, 0, 0, 8, 8, 1), std::vector<uint32_t>(64, 0x11111111u));
    // While holdBounds is set, this box replaces the unlimited extent a smart target otherwise
    // has, both for getTargetBounds and for the copy.
    smart->heldBounds = ImageBox(2, 3, 0, 4, 2, 1);
    smart->holdBounds = 1;
    std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(8, 8, 4));
    std::fill(wordsOf(source.get()), wordsOf(source.get()) + 64, 0xff000000u);
    SoftPaintOps ops(smart);
    ops.setBlendFunc(1, 7);
    ImageBox bounds;
    EXPECT_EQ(*ops.getTargetBounds(&bounds), ImageBox(2, 3, 0, 4, 2, 1));
    EXPECT_EQ(ops.rect_copy(0, 0, 8, 8, source.get(), 0, 0, nullptr, 1, 1), 0);
    // The hold is lifted before reading back, because the check covers all 64 pixels and not just
    // the held box.
    smart->holdBounds = 0;
    const std::vector<uint32_t> got = readWords(smart, ImageBox(0, 0, 0, 8, 8, 1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool held = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(got[std::size_t(y * 8 + x)], held ? 0xff000000u : 0x11111111u)
                << x << ", " << y;
        }
}

TEST(RectCopy, SourceOpacityBlendsAsASourceScaledFirst) {
    // Every layer blend, from a source of its own pixels and from a uniform
    // one (a paged source without data hands its fill), against the same
    // blend of a source multiplied by the opacity beforehand. Widths across
    // the pieces the scaling works in.
    std::mt19937 random(57);
    // Colour samples must not exceed alpha in premultiplied pixels, hence the remainder by a + 1:
    // an alpha of 3 gives samples from 0 to 3. An alpha of 0 gives a pixel of 0.
    auto premultiplied = [&random] {
        const uint32_t a = random() & 0xffu;
        uint32_t v = a << 24;
        for (int c = 0; c < 3; ++c)
            v |= (a ? uint32_t(random()) % (a + 1) : 0u) << (8 * c);
        return v;
    };
    const int rows = 3;
    for (int mode = 0; mode <= 4; ++mode) {
        for (int opacity : {0, 1, 128, 254}) {
            // Repeats the opacity in all four bytes, so that alpha and colours are scaled alike:
            // 128 becomes 0x80808080.
            const uint32_t k = uint32_t(opacity) * 0x01010101u;
            for (int width : {1, 3, 255, 256, 257, 300}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", opacity " +
                             std::to_string(opacity) + ", width " + std::to_string(width));
                const size_t count = size_t(width) * rows;
                std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(width, rows, 4));
                std::unique_ptr<ilDKMemoryImg> scaled(newMemoryImage(width, rows, 4));
                std::generate_n(wordsOf(source.get()), count, premultiplied);
                std::copy_n(wordsOf(source.get()), count, wordsOf(scaled.get()));
                Pixel::modulatePixelsUniform(wordsOf(scaled.get()), k, int(count));
                const uint32_t fill = premultiplied();
                uint32_t scaledFill = fill;
                Pixel::modulatePixelsUniform(&scaledFill, k, 1);
                PagedTestImage uniform(4, 32, 32, 64, 64, true, fill);
                PagedTestImage uniformScaled(4, 32, 32, 64, 64, true, scaledFill);
                // Empty data bounds leave nothing to read, so the whole rectangle is blended from
                // the fill value.
                uniform.dataBounds = uniformScaled.dataBounds = ImageBox(0, 0, 0, 0, 0, 1);

                struct Side {
                    ilImage* source;
                    int opacity;
                };
                // Runs one blend on a fresh target filled from start, so that both sides of a
                // comparison begin alike. The target is two columns wider than the source and the
                // copy begins at x = 1, so the border columns are compared as well.
                auto blend = [&](const std::vector<uint32_t>& start, Side side) {
                    std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(width + 2, rows, 4));
                    std::copy(start.begin(), start.end(), wordsOf(target.get()));
                    SoftPaintOps ops(target.get());
                    ops.setBlendFunc(1, 7);
                    ops.setBlendMode(mode);
                    ops.setSourceOpacity(side.opacity);
                    EXPECT_EQ(ops.rect_copy(1, 0, width, rows, side.source, 0, 0, nullptr, 1, 1),
                              0);
                    return std::vector<uint32_t>(wordsOf(target.get()),
                                                 wordsOf(target.get()) + start.size());
                };
                std::vector<uint32_t> start(size_t(width + 2) * rows);
                std::generate(start.begin(), start.end(), premultiplied);
                // An opacity of 255 leaves the source as it is, so the right-hand side shows the
                // scaling done beforehand and nothing else.
                EXPECT_EQ(blend(start, {source.get(), opacity}), blend(start, {scaled.get(), 255}));
                EXPECT_EQ(blend(start, {&uniform, opacity}), blend(start, {&uniformScaled, 255}));
            }
        }
    }
}

// Positions and offsets at the ends of the int range: the walk computes its
// spans in 64 bits, so nothing wraps and nothing outside the images is
// touched; whatever reaches the target lies inside it.
TEST(RectCopy, PositionsAtTheEndsOfTheIntRangeNeitherWrapNorStray) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        int x, y, nx, ny, srcX, srcY;
        int src, dst;
    };
    // Sums and differences of these values leave the int range. A target at kMax - 5 with width 8
    // would end at kMax + 3, and kMin - (kMax - 5) is -4294967290, which wraps to the
    // harmless-looking offset 6 in 32 bits.
    const Case cases[] = {
        {"copy, source near the top", 0, 0, 8, 8, kMax - 5, kMax - 5, 1, 0},
        {"copy, target at the bottom", kMin, kMin, 8, 8, kMax - 5, 0, 1, 0},
        {"copy, huge extent", kMin, kMin, kMax, kMax, kMax - 5, kMax - 5, 1, 0},
        {"blend, source near the top", 0, 0, 8, 8, kMax - 5, kMax - 5, 1, 7},
        {"blend, offset at the bottom", kMin, 0, kMax, 8, kMax - 5, kMin, 1, 7},
        {"blend, target near the top", kMax - 5, kMax - 5, 8, 8, kMin, kMin, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ilDKMemoryImg> target(newMemoryImage(8, 8, 4));
        std::unique_ptr<ilDKMemoryImg> source(newMemoryImage(8, 8, 4));
        std::fill(wordsOf(source.get()), wordsOf(source.get()) + 64, 0xffffffffu);
        SoftPaintOps ops(target.get());
        ops.setBlendFunc(c.src, c.dst);
        (void)ops.rect_copy(c.x, c.y, c.nx, c.ny, source.get(), c.srcX, c.srcY, nullptr, 1, 1);
        const ImageBox changed = changedSinceReset(ops);
        // An empty box is a valid outcome, since many of these rectangles miss the images. The
        // return value isn't checked; what matters is that a recorded box doesn't start before the
        // requested position.
        if (changed.nx > 0 && changed.ny > 0) {
            EXPECT_GE(int64_t(changed.x), int64_t(c.x));
            EXPECT_GE(int64_t(changed.y), int64_t(c.y));
        }
    }
}
