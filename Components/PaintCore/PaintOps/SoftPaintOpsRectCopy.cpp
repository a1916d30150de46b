// The rectangle copy of SoftPaintOps: a plain replace goes to the image
// library's copy; every other blend walks target and source page by page and
// hands each overlapping piece to the blend dispatcher.

#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PageList.h"
#include "Components/PaintCore/PaintOps/PageWalkPlan.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/PaintOpsScalePrivate.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"

namespace {

// Page lock modes for requestPages: target and stroke pages are locked with kLockWrite, while
// source, mask and restore pages are locked with kLockRead.
constexpr int32_t kLockRead = 256;
constexpr int32_t kLockWrite = 512;

// Boxes that merely touch do not count: columns 0..9 and 10..19 intersect with an extent of 0.
bool overlaps(const ImageBox& a, const ImageBox& b) {
    const ImageBox i = ImageBox::intersect(a, b);
    return i.nx > 0 && i.ny > 0;
}

bool isEmptyXY(const ImageBox& b) {
    return b.nx < 1 || b.ny < 1;
}

// The walks work on a single plane, so each box gets z 0 and depth 1.
ImageBox box2D(int32_t x, int32_t y, int32_t nx, int32_t ny) {
    return ImageBox(x, y, 0, nx, ny, 1);
}

// The target positions first .. last mapped to source positions
// nearest(inverse * (t - origin) + sourceOrigin) in single precision, and the
// lowest and highest position whose source lies in [dataStart, dataStart +
// dataExtent); hi < lo when none does.
struct AxisMap {
    int32_t lo;
    int32_t hi;
};

// The map is indexed by t - first. Rounding a linear function keeps its order, so the positions
// between lo and hi have their source inside the data too. With inverse 2, origin 10, sourceOrigin
// 5 and data 0..9, targets 10..13 map to 5, 7, 9 and 11, which gives lo 10 and hi 12.
AxisMap mapAxis(std::vector<int32_t>& map, int32_t first, int32_t last, int32_t origin,
                float inverse, int32_t sourceOrigin, int32_t dataStart, int32_t dataExtent) {
    map.resize(static_cast<std::size_t>(last - first + 1));
    AxisMap range{0, -1};
    for (int32_t t = first; t <= last; ++t) {
        const int32_t m = nearestInt(inverse * float(t - origin) + float(sourceOrigin));
        map[static_cast<std::size_t>(t - first)] = m;
        if (m >= dataStart && m <= dataStart + dataExtent - 1) {
            if (range.hi < range.lo)
                range.lo = t;
            range.hi = t;
        }
    }
    return range;
}

// Whether the pages of image can be addressed with the target page's
// geometry (same page size and bytes per pixel), as the stroke and restore
// pixels handed to the dispatcher are.
bool sharesPageGeometry(ilImage* image, int32_t pageW, int32_t pageH, int32_t channels) {
    image->validate();
    return image->pageX == pageW && image->pageY == pageH && image->channels == channels &&
           image->dataType == DataType::UChar;
}

} // namespace

/// One page walk of rect_copy: the locks it holds, its coverage rows and its
/// status. Reaches into the SoftPaintOps that runs it for its page cache,
/// its images and its dispatcher.
class RectCopyWalk {
public:
    RectCopyWalk(SoftPaintOps& ops, ilImage* source, int32_t srcX, int32_t srcY, uint32_t mask)
        : ops_(ops), target_(ops.target), source_(source), srcX_(srcX), srcY_(srcY),
          writeMask_(mask) {}

    int run(int32_t x, int32_t y, int32_t width, int32_t height, float fx, float fy);

private:
    // Locks the page holding pixel (x, y). The caller owns the result and must hand it to
    // releasePage with the same image. Null has two meanings: with status_ set the lock failed and
    // the walk must stop, with status_ still 0 there is simply no page to work on.
    PageLock* lockPageAt(ilImage* image, int32_t x, int32_t y, int32_t mode);
    void releasePage(ilImage* image, PageLock* lock);
    int findCachedPage(int32_t x, int32_t y);
    // Decides what happens to a source page after use. True means the page cache holds it for a
    // later target page; false means it is no longer in the cache and the caller must release it.
    // All boxes must be in one coordinate system: unscaledWalk passes target positions, scaledWalk
    // passes source positions.
    bool keepOrReleasePage(PageLock* page, const ImageBox& usable, int cacheIndex, int32_t b,
                           int32_t c, int32_t d, int32_t e, int32_t f, int32_t g);
    void getCoverageRows(const ImageBox& s);
    void fillOutside(const ImageBox& part, const ImageBox& covered, PageLock* t, void* stroke,
                     void* restore);
    void unscaledWalk(const ImageBox& r, int32_t x, int32_t y, int32_t width, int32_t height);
    void scaledWalk(const ImageBox& r, int32_t x, int32_t y, float fx, float fy);

    SoftPaintOps& ops_;
    ilImage* target_;
    ilImage* source_;
    int32_t srcX_, srcY_;
    uint32_t writeMask_;
    // Last non-zero lock or read result. A successful lock does not reset it, so a failure stays
    // visible until run returns it.
    int32_t status_ = 0;

    int32_t spw_ = 0, sph_ = 0, sc_ = 0;
    int32_t tpw_ = 0, tph_ = 0, tc_ = 0;
    // Last column and row of the clipped target rectangle, both inclusive.
    int32_t right_ = 0, bottom_ = 0;
    PixelValue fill_;

    // Set only while coverage_ points into a locked mask page; run releases it after the walk.
    // When the rows were read into coverageBuffer_ instead, it stays null.
    PageLock* coveragePage_ = nullptr;
    std::vector<uint8_t> coverageBuffer_;
    const uint8_t* coverage_ = nullptr;
    // The source position of the first coverage byte, and the step from one coverage row to the
    // next.
    int32_t coverageX_ = 0, coverageY_ = 0, coverageStride_ = 0;
};

PageLock* RectCopyWalk::lockPageAt(ilImage* image, int32_t x, int32_t y, int32_t mode) {
    image->validate();
    if (image->pageX <= 0 || image->pageY <= 0)
        return nullptr;
    ilPageRequest request;
    // The request needs the page's own origin, not the pixel asked for. The origin also ends up in
    // the lock, where findCachedPage uses it to test which pixels the page holds.
    request.x = PageWalkPlan::pageOrigin(x, image->pageX);
    request.y = PageWalkPlan::pageOrigin(y, image->pageY);
    const int32_t result = image->requestPages(&request, mode, 1);
    // A request can fail as a whole or for its single page, so both results are checked. A page
    // that came along with an error is given back before returning.
    const int32_t lockStatus = result != 0 ? result : request.status;
    if (lockStatus != 0) {
        status_ = lockStatus;
        if (request.page)
            image->releasePages(&request, 1);
        return nullptr;
    }
    if (!request.page)
        return nullptr;
    PageLock* lock = new PageLock;
    lock->page = request.page;
    lock->pixels = static_cast<uint8_t*>(request.page->pageData());
    lock->x = request.x;
    lock->y = request.y;
    return lock;
}

void RectCopyWalk::releasePage(ilImage* image, PageLock* lock) {
    if (!lock)
        return;
    // The request is rebuilt from the lock because the one used for locking is long gone. Deleting
    // the lock makes the pointer invalid, so a page still listed in the cache must be taken out or
    // the cache cleared.
    ilPageRequest request;
    request.x = lock->x;
    request.y = lock->y;
    request.page = lock->page;
    image->releasePages(&request, 1);
    delete lock;
}

int RectCopyWalk::findCachedPage(int32_t x, int32_t y) {
    PageList& cache = *ops_.pageCache;
    // Searches from the newest entry back. The test uses the source page size and compares
    // positions only, not images, so the cache may hold nothing but pages of source_.
    for (int32_t i = cache.size() - 1; i >= 0; --i) {
        const PageLock* p = cache.get(i);
        if (p->x <= x && x < p->x + spw_ && p->y <= y && y < p->y + sph_)
            return i;
    }
    return -1;
}

bool RectCopyWalk::keepOrReleasePage(PageLock* page, const ImageBox& usable, int cacheIndex,
                                     int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                                     int32_t g) {
    // A: what the target pages right of the current one in this band still
    // need; B: what the bands below still need.
    const ImageBox rightward = box2D(f, c, d - f + 1, g - c);
    const ImageBox below = box2D(b, g, d - b + 1, e - g + 1);
    PageList& cache = *ops_.pageCache;
    if (overlaps(rightward, usable) || overlaps(below, usable)) {
        // A page that was found in the cache is already listed; appending it again would make run
        // release it twice.
        if (cacheIndex == -1)
            cache.append(page);
        return true;
    }
    if (cacheIndex != -1)
        cache.removeAt(cacheIndex);
    return false;
}

void RectCopyWalk::getCoverageRows(const ImageBox& s) {
    ilImage* mask = ops_.coverageMask;
    // lockPageAt reports failure through status_, but a failed lock here is not final because the
    // mask can still be read through readRegion. The status is therefore set aside and put back.
    const int32_t saved = status_;
    status_ = 0;
    // The mask's pixel (0, 0) belongs to source position (srcX_, srcY_), so source positions are
    // shifted by that before they address the mask.
    PageLock* page = lockPageAt(mask, s.x - srcX_, s.y - srcY_, kLockRead);
    const int32_t lockStatus = status_;
    status_ = saved;
    if (page) {
        const ImageBox inSource = box2D(srcX_ + page->x, srcY_ + page->y, mask->pageX, mask->pageY);
        // The page can be used directly only if it holds all of s, since the walks address
        // coverage with one base pointer and one stride. The lock then stays held until the walk
        // is over.
        if (lockStatus == 0 && page->pixels && inSource.contains(s)) {
            coveragePage_ = page;
            coverage_ = page->pixels;
            coverageX_ = inSource.x;
            coverageY_ = inSource.y;
            coverageStride_ = mask->pageX;
            return;
        }
        releasePage(mask, page);
    }
    // The rectangle crosses a mask page border (or the page is not usable):
    // read it into a buffer of its own.
    mask->validate();
    const std::size_t bytes = std::size_t(s.nx) * std::size_t(s.ny) *
                              std::size_t(mask->channels > 0 ? mask->channels : 1);
    coverageBuffer_.assign(bytes, 0);
    const int32_t read =
        mask->readRegion(s.x - srcX_, s.y - srcY_, 0, s.nx, s.ny, 1, coverageBuffer_.data(),
                         s.x - srcX_, s.y - srcY_, 0, s.nx, s.ny, 1, nullptr);
    if (read != 0) {
        // A mask that cannot be read must not blend as if it were empty.
        status_ = read;
        return;
    }
    coverage_ = coverageBuffer_.data();
    coverageX_ = s.x;
    coverageY_ = s.y;
    coverageStride_ = s.nx;
}

void RectCopyWalk::fillOutside(const ImageBox& part, const ImageBox& covered, PageLock* t,
                               void* stroke, void* restore) {
    // The fill value takes the place of source pixels, with position 0, 0 and a page width of 0.
    // Coverage is null here, so the mask plays no part outside the source data. Stroke and restore
    // pages are passed on as for ordinary pieces.
    PageWalkPlan::forEachUncoveredPiece(part, covered, [&](const ImageBox& p) {
        ops_.blendRect(p.x - t->x, p.y - t->y, p.nx, p.ny, t->pixels, tpw_, tc_, writeMask_,
                       fill_.samples, 0, sc_, 0, 0, nullptr, 0, 0, 0, stroke, restore);
    });
}

void RectCopyWalk::unscaledWalk(const ImageBox& r, int32_t x, int32_t y, int32_t width,
                                int32_t height) {
    // s is the part of the source rectangle that has data, in source positions; covered is the
    // same area in target positions. With x = 100 and srcX_ = 20, dx is 80, so source column 25
    // lands on target column 105.
    const ImageBox s =
        ImageBox::intersect(box2D(srcX_, srcY_, width, height), imageDataBounds(source_));
    if (ops_.coverageMask && !isEmptyXY(s))
        getCoverageRows(s);
    const int32_t dx = x - srcX_, dy = y - srcY_;
    const ImageBox covered = box2D(s.x + dx, s.y + dy, s.nx, s.ny);

    ilImage* stroke = ops_.strokeImage;
    // The dispatcher receives one page width and channel count for target, stroke and restore
    // alike. An image with different pages would be addressed wrongly, so it is left out and the
    // copy goes on without it.
    if (stroke && !sharesPageGeometry(stroke, tpw_, tph_, tc_))
        stroke = nullptr;
    ilImage* restore = (ops_.restoreImage && ops_.restoreMode) ? ops_.restoreImage : nullptr;
    if (restore && !sharesPageGeometry(restore, tpw_, tph_, tc_))
        restore = nullptr;

    (void)PageWalkPlan::forEachPage(r, tpw_, tph_, [&](int32_t tx, int32_t ty, const ImageBox& k) {
        PageLock* t = lockPageAt(target_, tx, ty, kLockWrite);
        PageLock* g = (t && stroke) ? lockPageAt(stroke, tx, ty, kLockWrite) : nullptr;
        PageLock* h = (t && restore) ? lockPageAt(restore, tx, ty, kLockRead) : nullptr;
        // Any of the three locks may have failed, and releasePage accepts null, so all are handed
        // back. Returning status_ == 0 skips just this page when it has no pixels, but ends the
        // walk after an error.
        if (status_ != 0 || !t || !t->pixels) {
            releasePage(restore, h);
            releasePage(stroke, g);
            releasePage(target_, t);
            return status_ == 0;
        }
        void* strokePixels = g ? g->pixels : nullptr;
        void* restorePixels = h ? h->pixels : nullptr;
        const ImageBox l = ImageBox::intersect(k, covered);
        if (!isEmptyXY(l)) {
            (void)PageWalkPlan::forEachSourcePiece(
                l, dx, dy, spw_, sph_, [&](int32_t u, int32_t v, const ImageBox& b) {
                    const int i = findCachedPage(u, v);
                    PageLock* p =
                        i >= 0 ? ops_.pageCache->get(i) : lockPageAt(source_, u, v, kLockRead);
                    // No page and no error leaves this piece of the target unchanged and goes on
                    // with the next one.
                    if (status_ != 0 || !p)
                        return status_ == 0;
                    if (p->pixels)
                        ops_.blendRect(b.x - t->x, b.y - t->y, b.nx, b.ny, t->pixels, tpw_, tc_,
                                       writeMask_, p->pixels, spw_, sc_, b.x - dx - p->x,
                                       b.y - dy - p->y, coverage_, coverageStride_,
                                       b.x - dx - coverageX_, b.y - dy - coverageY_, strokePixels,
                                       restorePixels);
                    // The part of this source page that the copy can use, moved to target
                    // positions to match the limits passed below. Clipping to covered keeps pages
                    // from being held for pixels outside the rectangle.
                    const ImageBox q =
                        ImageBox::intersect(covered, box2D(p->x + dx, p->y + dy, spw_, sph_));
                    if (!keepOrReleasePage(p, q, i, r.x, t->y, right_, bottom_, t->x + tpw_,
                                           t->y + tph_))
                        releasePage(source_, p);
                    return true;
                });
        }
        if (status_ == 0)
            fillOutside(k, covered, t, strokePixels, restorePixels);
        releasePage(restore, h);
        releasePage(stroke, g);
        releasePage(target_, t);
        return status_ == 0;
    });
}

void RectCopyWalk::scaledWalk(const ImageBox& r, int32_t x, int32_t y, float fx, float fy) {
    // The maps go from target to source, so the inverse factors are needed: at fx = 2, one target
    // column advances the source by half a column.
    const float ix = 1.0f / fx;
    const float iy = 1.0f / fy;
    const ImageBox sb = imageDataBounds(source_);

    // Source column of every target column and source row of every target
    // row, and the range of them whose source lies inside the data.
    std::vector<int32_t> colMap, rowMap;
    const AxisMap cols = mapAxis(colMap, r.x, right_, x, ix, srcX_, sb.x, sb.nx);
    const AxisMap rows = mapAxis(rowMap, r.y, bottom_, y, iy, srcY_, sb.y, sb.ny);
    const int32_t cLo = cols.lo, cHi = cols.hi, rLo = rows.lo, rHi = rows.hi;
    // The target rectangle whose source lies inside the data. When an axis has no such position
    // its range is 0..-1 and the extent becomes 0; the indices iLo to jHi are then meaningless and
    // may only be used after n or a part of it has proved non-empty.
    const ImageBox n =
        box2D(cLo, rLo, cHi < cLo ? 0 : cHi - cLo + 1, rHi < rLo ? 0 : rHi - rLo + 1);
    const int32_t iLo = cLo - r.x, iHi = cHi - r.x, jLo = rLo - r.y, jHi = rHi - r.y;
    if (!isEmptyXY(n) && ops_.coverageMask) {
        getCoverageRows(box2D(colMap[iLo], rowMap[jLo], colMap[iHi] - colMap[iLo] + 1,
                              rowMap[jHi] - rowMap[jLo] + 1));
    }
    // Source column for a target column that may lie outside the map, as page edges do. Outside
    // the usable range it answers one before the first or one past the last source column. If the
    // last is 50, a page edge beyond it gives 51, and the rightward box in keepOrReleasePage gets
    // the extent 50 - 51 + 1 = 0.
    auto colAt = [&](int32_t t) {
        const int32_t i = t - r.x;
        return i < iLo ? colMap[iLo] - 1 : i > iHi ? colMap[iHi] + 1 : colMap[i];
    };
    auto rowAt = [&](int32_t t) {
        const int32_t j = t - r.y;
        return j < jLo ? rowMap[jLo] - 1 : j > jHi ? rowMap[jHi] + 1 : rowMap[j];
    };

    std::vector<int32_t> pageCol(static_cast<std::size_t>(tpw_));
    std::vector<int32_t> pageRow(static_cast<std::size_t>(tph_));
    (void)PageWalkPlan::forEachPage(r, tpw_, tph_, [&](int32_t tx, int32_t ty, const ImageBox& v) {
        // Reading the coverage may already have failed before the first page, and the branch below
        // returns true even after a failed lock, so the status is tested here.
        if (status_ != 0)
            return false;
        PageLock* t = lockPageAt(target_, tx, ty, kLockWrite);
        if (!t || !t->pixels) {
            releasePage(target_, t);
            return true;
        }
        const ImageBox w = ImageBox::intersect(v, n);
        if (!isEmptyXY(w)) {
            const int32_t lastCol = w.x + w.nx - 1, lastRow = w.y + w.ny - 1;
            bool abandon = false;
            // Works through the target page in strips. The inner loop moves right from one source
            // page to the next, and nextRow carries the row where the finished strip ends.
            for (int32_t row = w.y; row <= lastRow && status_ == 0 && !abandon;) {
                int32_t nextRow = row;
                for (int32_t c = w.x; c <= lastCol && status_ == 0;) {
                    const int32_t u = colMap[std::size_t(c - r.x)];
                    const int32_t vv = rowMap[std::size_t(row - r.y)];
                    const int i = findCachedPage(u, vv);
                    PageLock* p =
                        i >= 0 ? ops_.pageCache->get(i) : lockPageAt(source_, u, vv, kLockRead);
                    if (!p) {
                        // A lock that gives no page skips that column.
                        ++c;
                        continue;
                    }
                    // The maps are rewritten for each source page, as positions relative to that
                    // page, from the current pixel to the end of the target rectangle. Entries can
                    // therefore point past the source page; how far the blend really came is read
                    // back from colPos and rowPos.
                    for (int32_t k = c; k <= lastCol; ++k)
                        pageCol[std::size_t(k - t->x)] = colMap[std::size_t(k - r.x)] - p->x;
                    for (int32_t k = row; k <= lastRow; ++k)
                        pageRow[std::size_t(k - t->y)] = rowMap[std::size_t(k - r.y)] - p->y;
                    int colPos = c - t->x, rowPos = row - t->y;
                    if (p->pixels)
                        ops_.blendMapped(&colPos, &rowPos, lastCol - t->x, lastRow - t->y,
                                         t->pixels, tpw_, tc_, writeMask_, p->pixels, spw_, sph_,
                                         sc_, pageCol.data(), pageRow.data(), coverage_,
                                         coverageStride_, p->x - coverageX_, p->y - coverageY_);
                    const int32_t doneCol = colPos + t->x, doneRow = rowPos + t->y;
                    const ImageBox usable = ImageBox::intersect(sb, box2D(p->x, p->y, spw_, sph_));
                    // Here the limits and the usable box are in source positions. The page must
                    // not be touched after this call, as it may be released at once.
                    if (!keepOrReleasePage(p, usable, i, colMap[iLo], rowAt(t->y), colMap[iHi],
                                           rowMap[jHi], colAt(t->x + tpw_), rowAt(t->y + tph_)))
                        releasePage(source_, p);
                    if (doneCol <= c || doneRow <= row) {
                        // The kernel wrote nothing (a channel it may not
                        // write): the rest of this page stays as it is.
                        abandon = true;
                        break;
                    }
                    c = doneCol;
                    nextRow = doneRow;
                }
                // If no column of this row gave a page, nextRow has not moved; stepping one row
                // keeps the loop from running forever.
                row = nextRow > row ? nextRow : row + 1;
            }
        }
        // The surroundings are filled even if the mapped part was abandoned; only an error
        // prevents it.
        if (status_ == 0)
            fillOutside(v, n, t, nullptr, nullptr);
        releasePage(target_, t);
        return status_ == 0;
    });
}

int RectCopyWalk::run(int32_t x, int32_t y, int32_t width, int32_t height, float fx, float fy) {
    Pixel::advanceDitherCounter();
    source_->validate();
    target_->validate();
    spw_ = source_->pageX;
    sph_ = source_->pageY;
    sc_ = source_->channels;
    tpw_ = target_->pageX;
    tph_ = target_->pageY;
    tc_ = target_->channels;
    if (spw_ <= 0 || sph_ <= 0 || tpw_ <= 0 || tph_ <= 0)
        return 0;
    // The fill value is converted once, to 8-bit samples with the source's channel count, because
    // fillOutside passes it to the dispatcher in place of source pixels.
    fill_.convert(source_->getFillValue(), DataType::UChar, sc_);

    ImageBox r = box2D(x, y, width, height);
    if (isSmartImage(target_)) {
        ImageBox held;
        // A smart image is clipped to the bounds it reports as held; if it reports none, the
        // rectangle stays unclipped. Other images are clipped to their size.
        if (imageHeldBounds(target_, held))
            r = ImageBox::intersect(r, held);
    } else {
        r = ImageBox::intersect(r, box2D(0, 0, target_->sizeX, target_->sizeY));
    }
    if (isEmptyXY(r))
        return 0;
    right_ = r.x + r.nx - 1;
    bottom_ = r.y + r.ny - 1;
    // Entries left from another copy would match by position alone, even if they belonged to a
    // different source image.
    ops_.pageCache->clear();

    if (fx != 1.0f || fy != 1.0f)
        scaledWalk(r, x, y, fx, fy);
    else
        unscaledWalk(r, x, y, width, height);

    // Reached after errors as well, so the mask page and all source pages still cached are given
    // back however the walk ended.
    if (coveragePage_)
        releasePage(ops_.coverageMask, coveragePage_);
    coveragePage_ = nullptr;
    PageList& cache = *ops_.pageCache;
    for (int32_t i = 0; i < cache.size(); ++i)
        releasePage(source_, cache.get(i));
    cache.clear();
    return status_;
}

bool SoftPaintOps::channelMapToWriteMask(const int32_t* map, int count, uint32_t& mask) const {
    if (!map)
        return true;
    // Channel 0 is the highest byte of the mask and channel 3 the lowest. The map {0, 1, 2, -1}
    // turns 0xFFFFFFFF into 0xFFFFFF00, which leaves channel 3 unwritten. A map that reorders
    // channels cannot be expressed as a mask and is refused.
    static const uint32_t kKeep[4] = {0x00FFFFFFu, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u};
    for (int i = 0; i < count; ++i) {
        if (map[i] == i)
            continue;
        if (map[i] < 0 && i < 4) {
            mask &= kKeep[i];
            continue;
        }
        return false;
    }
    return true;
}

int SoftPaintOps::blendImageRect(int x, int y, int width, int height, ilImage* source, int srcX,
                                 int srcY, uint32_t mask, float fx, float fy) {
    // A new walk for each call starts with status 0 and no coverage; the page cache belongs to
    // SoftPaintOps and is cleared by run.
    RectCopyWalk walk(*this, source, srcX, srcY, mask);
    return walk.run(x, y, width, height, fx, fy);
}

namespace {

// Keeps the part of a span whose target pixels [start, start + extent) and
// source pixels [source, source + extent) all have int positions with room
// for their end: the walks add extents to positions in int. Computed in 64
// bits; false when nothing is left. The image library takes the offset
// between source and target as an int too: a source further than that from
// its target copies nothing (no image holds pixels 2^31 apart).
bool clipToIntRange(int& start, int& extent, int& source) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    const int64_t shift = int64_t(source) - start;
    if (extent <= 0 || shift < kMin || shift > kMax)
        return false;
    // The limits apply to target and source at once. For start = 2147483640, extent = 20 and
    // source = 0, end is cut to 2147483647, which leaves an extent of 7. Moving source by the same
    // shift keeps the pixels paired.
    const int64_t first = std::max({int64_t(start), kMin, kMin - shift});
    const int64_t end = std::min({int64_t(start) + extent, kMax, kMax - shift});
    if (end <= first)
        return false;
    start = int(first);
    extent = int(end - first);
    source = int(first + shift);
    return true;
}

} // namespace

int SoftPaintOps::rect_copy(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                            PixelLayout* layout, float factorX, float factorY) {
    if (!target || !source)
        return -1;
    // An empty rectangle is a success with nothing to do, while a missing image above is an error.
    if (!clipToIntRange(x, nx, srcX) || !clipToIntRange(y, ny, srcY))
        return 0;
    const ScaledSpan sx = scaleSpan(scaleX, x, nx);
    const ScaledSpan sy = scaleSpan(scaleY, y, ny);
    if (sx.extent < 1 || sy.extent < 1)
        return 0;

    static const int32_t kIdentity[4] = {0, 1, 2, 3};
    const int32_t* map = nullptr;
    int count = 0;
    bool substituted = false;
    if (layout) {
        map = layout->channelList;
        count = layout->channels;
        // Four zeros are replaced by the identity map. Taken literally, such a map would make
        // channelMapToWriteMask refuse the blend at channel 1.
        if (count == 4 && map && map[0] == 0 && map[1] == 0 && map[2] == 0 && map[3] == 0) {
            map = kIdentity;
            substituted = true;
        }
    }
    const float fx = factorX * scaleX;
    const float fy = factorY * scaleY;
    const bool plainColours = color[0] == 1 && color[1] == 1 && color[2] == 1 && color[3] == 1 &&
                              color2[0] == 0 && color2[1] == 0 && color2[2] == 0 && color2[3] == 0;

    int32_t status = 0;
    if (srcFactor == 1 && dstFactor == 0 && fx == 1.0f && fy == 1.0f && plainColours) {
        PixelLayout built;
        int32_t builtMap[32];
        const PixelLayout* use = layout;
        // A channel mask or a replaced map needs a layout of its own, so the caller's is copied,
        // or one is made from the target when none was given. Otherwise the caller's layout is
        // passed on as it is.
        if (channelWriteMask != 0xFFFFFFFFu || substituted) {
            if (layout)
                built = *layout;
            else
                built.setFromImage(target);
            if (substituted)
                built.channelList = kIdentity;
            int n = built.channels > 0 ? built.channels : (target->validate(), target->channels);
            n = n < 32 ? n : 32;
            for (int i = 0; i < n; ++i) {
                // Only the first four channels can be switched off, and a null channelMask leaves
                // them all on. A disabled channel gets -1 in the map, the same mark that
                // channelMapToWriteMask reads as not written.
                const bool enabled = i >= 4 || !channelMask || channelMask[i] != 0;
                builtMap[i] = !enabled ? -1 : (built.channelList ? built.channelList[i] : i);
            }
            built.channelList = builtMap;
            use = &built;
        }
        status = target->copyRegion(sx.start, sy.start, 0, sx.extent, sy.extent, 1, source, srcX,
                                    srcY, 0, use, true);
    } else if (srcFactor == 0 && dstFactor == 1) {
        // The target stays as it is.
    } else {
        source->validate();
        target->validate();
        uint32_t mask = channelWriteMask;
        // channelMapToWriteMask stands last because it also narrows mask. If it refuses the map,
        // the mask may be partly changed, but the function then returns without using it.
        const bool compatible = source->dataType == DataType::UChar &&
                                (source->channels == 4 || source->channels == 1) &&
                                (target->channels == 4 || target->channels == 1) &&
                                source->coordinateSpace == target->coordinateSpace &&
                                source->order == target->order &&
                                channelMapToWriteMask(map, count, mask);
        if (!compatible) {
            std::fputs("SoftPaintOps::rect_copy unable to blend due to image format "
                       "incompatibilities\n",
                       stdout);
            return -1;
        }
        status = blendImageRect(sx.start, sy.start, sx.extent, sy.extent, source, srcX, srcY, mask,
                                fx, fy);
    }
    if (status != 0)
        return -1;
    // The scaled target span is recorded as changed only after success, and without clipping to
    // the image size.
    const ImageBox changed(sx.start, sy.start, 0, sx.extent, sy.extent, 1);
    addChangedBox(&changed);
    return 0;
}
