#pragma once

// Helpers shared by the paint operation tests: a paged image with a ledger of
// its page locks, flat reads of any image, and stand-ins for the brush
// library's stamps.

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPage.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"
#include "Components/PaintCore/PaintOps/StampImpl.h"
#include "Components/PaintCore/PaintOps/XYStream.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PaintOpsTest {

/// An unsigned-char image of 1 or 4 channels whose pixels live in pages of
/// pageW x pageH anywhere in the plane (a page never locked reads as the fill
/// value). As a "smart" image (kind code 100) it answers dataBounds as its
/// data bounds, like the paged store; otherwise its pages only cover its size
/// (0, 0) .. (width, height). Every lock and release is recorded: tests check
/// that each lock is released exactly once.
class PagedTestImage : public ilOXRImage {
public:
    PagedTestImage(int nChannels, int pageW, int pageH, int width, int height, bool smart,
                   uint32_t fill = 0)
        : fillWord_(fill) {
        sizeX = width;
        sizeY = height;
        sizeZ = 1;
        channels = nChannels;
        dataType = DataType::UChar;
        order = DimensionOrder::Interleaved;
        coordinateSpace = CoordinateSpace::LowerLeft;
        colorModel = nChannels == 4 ? ColorModel::ABGR : ColorModel::GreyMinBlack;
        pageX = pageW;
        pageY = pageH;
        pageZ = 1;
        pageC = nChannels;
        pageBytes = pageW * pageH * nChannels;
        if (smart)
            imageKind = 100;
        uint8_t samples[4];
        std::memcpy(samples, &fill, 4);
        fillValue = PixelValue(DataType::UChar, nChannels, samples);
        dataBounds = ImageBox(0, 0, 0, width, height, 1);
    }
    ~PagedTestImage() override {
        for (ilPage* p : live)
            delete p;
    }

    ImageBox dataBounds;
    int attempts = 0;
    int locks = 0;
    int releases = 0;
    int strayReleases = 0;
    int misalignedLocks = 0;
    std::set<ilPage*> live;
    /// When >= 0, the lock request with this number (counted from 0) fails
    /// with status 7.
    int failLockAt = -1;
    /// Page origins whose lock answers status 0 without a page.
    std::set<std::pair<int, int>> noPageAt;
    /// Origins of the pages locked, in order.
    std::vector<std::pair<int, int>> lockedAt;
    int reads = 0;
    /// readRegion answers this status when not 0.
    int32_t readStatus = 0;

    int bpp() const { return channels; }

    uint32_t pixel(int x, int y) const {
        const int px = floorTo(x, pageX), py = floorTo(y, pageY);
        auto it = pages_.find({px, py});
        if (it == pages_.end())
            return fillWord_ & (channels == 4 ? 0xffffffffu : 0xffu);
        uint32_t v = 0;
        std::memcpy(&v, &it->second[std::size_t(((y - py) * pageX + (x - px)) * channels)],
                    std::size_t(channels));
        return v;
    }
    void setPixel(int x, int y, uint32_t v) {
        std::vector<uint8_t>& page = pageAt(floorTo(x, pageX), floorTo(y, pageY));
        std::memcpy(&page[std::size_t(((y - floorTo(y, pageY)) * pageX + (x - floorTo(x, pageX))) *
                                      channels)],
                    &v, std::size_t(channels));
    }

    int32_t requestPages(ilPageRequest* requests, int32_t, int32_t count) override {
        for (int32_t i = 0; i < count; ++i) {
            ilPageRequest& r = requests[i];
            r.page = nullptr;
            r.status = 0;
            if (attempts++ == failLockAt) {
                r.status = 7;
                return 7;
            }
            if (r.x != floorTo(r.x, pageX) || r.y != floorTo(r.y, pageY))
                ++misalignedLocks;
            if (imageKind != 100 && (r.x < 0 || r.y < 0 || r.x >= sizeX || r.y >= sizeY))
                continue;
            if (noPageAt.count({r.x, r.y}))
                continue;
            ++locks;
            lockedAt.push_back({r.x, r.y});
            r.page = new ilPage(r.x, r.y, 0, 0, pageAt(r.x, r.y).data());
            live.insert(r.page);
        }
        return 0;
    }
    void releasePages(ilPageRequest* requests, int32_t count) override {
        for (int32_t i = 0; i < count; ++i) {
            if (live.erase(requests[i].page)) {
                ++releases;
                delete requests[i].page;
            } else {
                ++strayReleases;
            }
            requests[i].page = nullptr;
        }
    }
    int32_t readRegion(int32_t x, int32_t y, int32_t, int32_t nx, int32_t ny, int32_t, void* buffer,
                       int32_t bx, int32_t by, int32_t, int32_t bnx, int32_t, int32_t,
                       const PixelLayout*) override {
        ++reads;
        if (readStatus != 0)
            return readStatus;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const uint32_t v = pixel(x + i, y + j);
                std::memcpy(out + std::size_t(((y + j - by) * bnx + (x + i - bx)) * channels), &v,
                            std::size_t(channels));
            }
        return 0;
    }
    int32_t writeRegion(int32_t x, int32_t y, int32_t, int32_t nx, int32_t ny, int32_t,
                        void* buffer, int32_t bx, int32_t by, int32_t, int32_t bnx, int32_t,
                        int32_t, const PixelLayout*) override {
        const uint8_t* in = static_cast<const uint8_t*>(buffer);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                uint32_t v = 0;
                std::memcpy(&v, in + std::size_t(((y + j - by) * bnx + (x + i - bx)) * channels),
                            std::size_t(channels));
                setPixel(x + i, y + j, v);
            }
        return 0;
    }
    ImageBox* getBounds(ImageBox* out) override {
        *out = imageKind == 100 ? dataBounds : ImageBox(0, 0, 0, sizeX, sizeY, 1);
        return out;
    }
    void writeBackToSource() override {}

protected:
    void update() override { status = 0; }

private:
    static int floorTo(int v, int step) {
        return v >= 0 ? v - v % step : -((-v + step - 1) / step) * step;
    }
    std::vector<uint8_t>& pageAt(int px, int py) {
        auto it = pages_.find({px, py});
        if (it != pages_.end())
            return it->second;
        std::vector<uint8_t> page(std::size_t(pageX * pageY * channels));
        for (int i = 0; i < pageX * pageY; ++i)
            std::memcpy(&page[std::size_t(i * channels)], &fillWord_, std::size_t(channels));
        return pages_.emplace(std::make_pair(px, py), std::move(page)).first->second;
    }

    uint32_t fillWord_;
    std::map<std::pair<int, int>, std::vector<uint8_t>> pages_;
};

/// The pixels of a box of any 1- or 4-channel unsigned-char image, one word
/// per pixel (a 1-channel pixel in the low byte).
inline std::vector<uint32_t> readWords(ilImage* image, const ImageBox& box) {
    image->validate();
    const int n = image->channels;
    std::vector<uint8_t> bytes(std::size_t(box.nx) * std::size_t(box.ny) * std::size_t(n));
    image->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, bytes.data(), box.x, box.y, 0, box.nx,
                      box.ny, 1, nullptr);
    std::vector<uint32_t> words(std::size_t(box.nx) * std::size_t(box.ny));
    for (std::size_t i = 0; i < words.size(); ++i)
        std::memcpy(&words[i], &bytes[i * std::size_t(n)], std::size_t(n));
    return words;
}

/// Writes words (one per pixel) into a box of an image.
inline void writeWords(ilImage* image, const ImageBox& box, const std::vector<uint32_t>& words) {
    image->validate();
    const int n = image->channels;
    std::vector<uint8_t> bytes(words.size() * std::size_t(n));
    for (std::size_t i = 0; i < words.size(); ++i)
        std::memcpy(&bytes[i * std::size_t(n)], &words[i], std::size_t(n));
    image->writeRegion(box.x, box.y, 0, box.nx, box.ny, 1, bytes.data(), box.x, box.y, 0, box.nx,
                       box.ny, 1, nullptr);
}

/// A SoftPaintOps whose stamp buffer tests may set, and which records the
/// preserve-transparency pair ('b' begin, 'e' end).
class SoftPaintOpsProbe : public SoftPaintOps {
public:
    explicit SoftPaintOpsProbe(ilImage* image) : SoftPaintOps(image) {}
    using SoftPaintOps::stampBuffer;
    std::string events;
    void beginSnapshot(int x, int y, int w, int rows, uint32_t* t, uint32_t* s, int stride,
                       int bpp) override {
        events += 'b';
        SoftPaintOps::beginSnapshot(x, y, w, rows, t, s, stride, bpp);
    }
    void endSnapshot(int x, int y, int w, int rows, uint32_t* t, uint32_t* s, int stride,
                     int bpp) override {
        events += 'e';
        SoftPaintOps::endSnapshot(x, y, w, rows, t, s, stride, bpp);
    }
};

/// A 4- or 1-channel memory image of unsigned chars.
inline ilDKMemoryImg* newMemoryImage(int width, int height, int nChannels) {
    auto* image = new ilDKMemoryImg(ilSize(width, height, 1, nChannels), DataType::UChar,
                                    DimensionOrder::Interleaved);
    image->validate();
    std::memset(image->getBuffer(), 0, std::size_t(width) * std::size_t(height) * nChannels);
    return image;
}

inline uint32_t* wordsOf(ilDKMemoryImg* image) {
    image->validate();
    return static_cast<uint32_t*>(image->getBuffer());
}

/// A stamp of the stand-in brush library: reference count and what the
/// paint operations read of it.
struct FakeStamp {
    int refs = 0;
    int transformResets = 0;
    bool opacityValid = false;
    float opacity = 1.0f;
    float radius = 5.0f;
    int sourceMode = 0;
    ilImage* paintSource = nullptr;
    ilImage* textureSource = nullptr;
};

struct FakeSource {
    int refs = 0;
};

/// A stamp renderer of the stand-in brush library that records every call.
/// A render at (x, y) reports the changed box (floor(x) - 2, floor(y) - 2)
/// of 5 x 5 pixels, and writes paintPixel over that box through its paint
/// operations when one is set. Separate renderers also keep a stamp image.
class RecordingRenderer : public StampImpl {
public:
    enum Kind { Image, Separate, Feedback };

    RecordingRenderer(Kind k, Stamp* stamp, PaintOps* owner, StampFeedbackCallback cb)
        : StampImpl(owner), kind(k), callback(cb) {
        setStamp(stamp);
        bindings.clear();
        ++made()[k];
    }
    ~RecordingRenderer() override { ++destroyed(); }

    int render(float x, float y, ImageBox* changed) override {
        renders.push_back({x, y});
        log += 'r';
        if (int(renders.size()) == failRenderAt)
            return 5;
        changed->x = int32_t(std::floor(x)) - 2;
        changed->y = int32_t(std::floor(y)) - 2;
        changed->nx = 5;
        changed->ny = 5;
        if (paintPixel)
            return paintOps->writePixels(changed->x, changed->y, 5, 5, paintPixel, nullptr);
        return 0;
    }
    int begin() override {
        log += 'b';
        return beginStatus;
    }
    void end() override { log += 'e'; }
    bool isReady() override { return bound != nullptr; }
    bool usesStamp(Stamp* stamp) override { return stamp == bound; }
    bool setStamp(Stamp* stamp) override {
        bound = stamp;
        bindings.push_back(stamp);
        return isReady();
    }

    Kind kind;
    StampFeedbackCallback callback;
    Stamp* bound = nullptr;
    std::vector<Stamp*> bindings;
    std::vector<std::pair<float, float>> renders;
    std::string log;
    int beginStatus = 0;
    /// The render with this number (counted from 1) answers 5.
    int failRenderAt = -1;
    const void* paintPixel = nullptr;
    ilImageRef stampImage;
    int copies = 0;
    int clears = 0;

    static int* made() {
        static int counts[3] = {0, 0, 0};
        return counts;
    }
    static int& destroyed() {
        static int n = 0;
        return n;
    }
};

/// Installs stand-ins for the brush library's table for the scope of a test;
/// the table is emptied again afterwards.
class FakeBrushLibrary {
public:
    FakeBrushLibrary() {
        BrushResourceHooks hooks;
        hooks.refStamp = [](Stamp* s) { ++fake(s)->refs; };
        hooks.unrefStamp = [](Stamp* s) { --fake(s)->refs; };
        hooks.pendingOpacityValid = [](const Stamp* s) { return fake(s)->opacityValid; };
        hooks.pendingOpacity = [](const Stamp* s) { return fake(s)->opacity; };
        hooks.resetTransform = [](Stamp* s) { ++fake(s)->transformResets; };
        hooks.clearStampImageCache = [] { ++cacheClears(); };
        hooks.refPaintSource = [](ImagePaintObj* p) { ++reinterpret_cast<FakeSource*>(p)->refs; };
        hooks.unrefPaintSource = [](ImagePaintObj* p) { --reinterpret_cast<FakeSource*>(p)->refs; };
        hooks.stampRadius = [](const Stamp* s) { return fake(s)->radius; };
        hooks.stampSourceMode = [](const Stamp* s) { return fake(s)->sourceMode; };
        hooks.paintSourceImage = [](const Stamp* s) { return fake(s)->paintSource; };
        hooks.textureSourceImage = [](const Stamp* s) { return fake(s)->textureSource; };
        hooks.createImageRenderer = [](Stamp* s, SoftPaintOps* owner) -> StampImpl* {
            return new RecordingRenderer(RecordingRenderer::Image, s, owner, nullptr);
        };
        hooks.createSeparateRenderer = [](Stamp* s, SoftPaintOps* owner) -> StampImpl* {
            return new RecordingRenderer(RecordingRenderer::Separate, s, owner, nullptr);
        };
        hooks.createFeedbackRenderer = [](Stamp* s, SoftPaintOps* owner,
                                          StampFeedbackCallback cb) -> StampImpl* {
            return new RecordingRenderer(RecordingRenderer::Feedback, s, owner, cb);
        };
        hooks.copyStampImage = [](StampImpl* r, ilImage* image) {
            ++recording(r)->copies;
            recording(r)->stampImage = image;
        };
        hooks.getStampImage = [](StampImpl* r) { return recording(r)->stampImage.get(); };
        hooks.clearStampImage = [](StampImpl* r) { ++recording(r)->clears; };
        hooks.stampImageWidth = [](StampImpl* r) {
            ilImage* i = recording(r)->stampImage.get();
            return i ? (i->validate(), int(i->sizeX)) : 0;
        };
        hooks.stampImageHeight = [](StampImpl* r) {
            ilImage* i = recording(r)->stampImage.get();
            return i ? (i->validate(), int(i->sizeY)) : 0;
        };
        installBrushResourceHooks(hooks);
        cacheClears() = 0;
        RecordingRenderer::made()[0] = RecordingRenderer::made()[1] = RecordingRenderer::made()[2] =
            0;
        RecordingRenderer::destroyed() = 0;
    }
    ~FakeBrushLibrary() { installBrushResourceHooks(BrushResourceHooks()); }
    FakeBrushLibrary(const FakeBrushLibrary&) = delete;
    FakeBrushLibrary& operator=(const FakeBrushLibrary&) = delete;

    static Stamp* stamp(FakeStamp& s) { return reinterpret_cast<Stamp*>(&s); }
    static ImagePaintObj* source(FakeSource& s) { return reinterpret_cast<ImagePaintObj*>(&s); }
    static int& cacheClears() {
        static int n = 0;
        return n;
    }
    /// The active renderer of ops as a recording one (null without one).
    static RecordingRenderer* active(SoftPaintOps& ops) {
        return static_cast<RecordingRenderer*>(ops.getActiveRenderer());
    }

private:
    static FakeStamp* fake(const Stamp* s) {
        return const_cast<FakeStamp*>(reinterpret_cast<const FakeStamp*>(s));
    }
    static RecordingRenderer* recording(StampImpl* r) { return static_cast<RecordingRenderer*>(r); }
};

/// A position stream over a fixed list that counts how often it was asked.
class ListStream : public XYStream {
public:
    explicit ListStream(std::vector<std::pair<float, float>> points) : points_(std::move(points)) {}
    bool next(float* position) override {
        ++asked;
        if (index_ >= points_.size())
            return false;
        position[0] = points_[index_].first;
        position[1] = points_[index_].second;
        ++index_;
        return true;
    }
    int asked = 0;

private:
    std::vector<std::pair<float, float>> points_;
    std::size_t index_ = 0;
};

/// Installs stand-in paint-manager answers for the scope of a test: a canvas
/// of width x height, a stack origin, a layer offset and paint limits that
/// pass positions with x and y below the given bounds. Restores the empty
/// table and clears the stamping flags afterwards.
class FakePaintManager {
public:
    FakePaintManager() {
        current() = this;
        PaintManagerQueries q;
        q.getCanvasBounds = [](int* x, int* y, int* w, int* h) {
            *x = *y = 0;
            *w = current()->width;
            *h = current()->height;
            ++current()->boundsAsked;
        };
        q.getStackOrigin = [](int* x, int* y) {
            *x = current()->originX;
            *y = current()->originY;
        };
        q.getLayerOffset = [](int* x, int* y) {
            *x = current()->layerX;
            *y = current()->layerY;
        };
        q.passesLimitX = [](float x, float) { return x < current()->limitX; };
        q.passesLimitY = [](float, float y) { return y < current()->limitY; };
        installPaintManagerQueries(q);
        symmetryMirrorX = symmetryMirrorY = stampsPainted = false;
    }
    ~FakePaintManager() {
        installPaintManagerQueries(PaintManagerQueries());
        symmetryMirrorX = symmetryMirrorY = stampsPainted = false;
        current() = nullptr;
    }
    FakePaintManager(const FakePaintManager&) = delete;
    FakePaintManager& operator=(const FakePaintManager&) = delete;

    int width = 1000, height = 800;
    int originX = 0, originY = 0;
    int layerX = 0, layerY = 0;
    float limitX = 1e9f, limitY = 1e9f;
    int boundsAsked = 0;

private:
    static FakePaintManager*& current() {
        static FakePaintManager* p = nullptr;
        return p;
    }
};

inline uint32_t randomWord(std::mt19937& rng) {
    const uint32_t r = rng();
    switch (rng() % 6) {
    case 0:
        return 0;
    case 1:
        return r | 0xff000000u;
    case 2: {
        const uint32_t a = r >> 24;
        uint32_t p = a << 24;
        for (int j = 0; j < 3; ++j)
            p |= (((r >> (8 * j)) & 0xffu) * a / 255) << (8 * j);
        return p;
    }
    default:
        return r;
    }
}

} // namespace PaintOpsTest
