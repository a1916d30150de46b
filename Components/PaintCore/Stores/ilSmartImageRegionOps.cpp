// Region operations of the smart image: each cuts its box along the page
// grid, visits the pages in a page list and lets a page view (a memory image
// over the page buffer, or a constant image) do the pixel work.

#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <cstring>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartPageList.h"
#include "Components/PaintCore/Stores/SmartPageView.h"

namespace {

// Pages are one plane deep at z 0, so intersecting with this box drops every part of a request at
// another z.
ImageBox pageBoxAt(int32_t px, int32_t py) {
    return ImageBox(px, py, 0, kSmartPageSize, kSmartPageSize, 1);
}

ImageBox moved(const ImageBox& b, int32_t dx, int32_t dy, int32_t dz) {
    return ImageBox(b.x + dx, b.y + dy, b.z + dz, b.nx, b.ny, b.nz);
}

// The z range is not looked at. Callers pass a clip from checkedClip, which is already cut to the
// page, so matching origin and size means that every pixel of the page is covered.
bool isWholePage(const ImageBox& clip, int32_t px, int32_t py) {
    return clip.x == px && clip.y == py && clip.nx == kSmartPageSize && clip.ny == kSmartPageSize;
}

// Whether a write through `layout` sets every channel of the pixels it
// covers (a layout of some channels leaves the others as they were).
bool writesWholePixels(const PixelLayout* layout, int32_t imageChannels) {
    // A null layout stands for the image's own format. A channel count of 0 means all channels, so
    // on a 4-channel image counts of 0 and 4 pass and 3 does not.
    return !layout || ((layout->channels == 0 || layout->channels == imageChannels) &&
                       layout->firstChannel == 0 && !layout->channelList);
}

// The caller's coordinate space when it differs from the image's, else 0.
int32_t callerSpaceOf(const PixelLayout* layout, int32_t imageSpace) {
    // The 0 result doubles as "no mapping needed", so callers test it as a flag. A layout that
    // names space 0, or the same space as the image, is treated as already in image coordinates.
    return layout && layout->coordinateSpace != 0 && layout->coordinateSpace != imageSpace
               ? layout->coordinateSpace
               : 0;
}

// A page-local box seen in the caller's space over one page.
ImageBox toCallerSpace(const ImageBox& local, int32_t imageSpace, int32_t callerSpace) {
    if (!callerSpace)
        return local;
    // The page size is passed as the extent, so the box is mapped within its own page and not
    // within the whole image.
    return mapBox(imageSpace, local, callerSpace, kSmartPageSize, kSmartPageSize);
}

} // namespace

int32_t ilSmartImage::readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                 int32_t nz, void* buffer, int32_t bx, int32_t by, int32_t bz,
                                 int32_t bnx, int32_t bny, int32_t bnz, const PixelLayout* layout) {
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    return transferRegion(false, ImageBox(x, y, z, nx, ny, nz), buffer,
                          ImageBox(bx, by, bz, bnx, bny, bnz), layout);
}

// Unlike readRegion, this clamps the box first. The buffer box is passed on unclamped: it says
// where the buffer lies in the same coordinates, so the pixels that remain are still found at
// their place in the buffer.
int32_t ilSmartImage::writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                  int32_t nz, void* buffer, int32_t bx, int32_t by, int32_t bz,
                                  int32_t bnx, int32_t bny, int32_t bnz,
                                  const PixelLayout* layout) {
    clampToValidRange(x, y, nx, ny);
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    return transferRegion(true, ImageBox(x, y, z, nx, ny, nz), buffer,
                          ImageBox(bx, by, bz, bnx, bny, bnz), layout);
}

// The common gate of the page loops: it checks that the page is intact and has one byte per
// channel of this image, then cuts the box to the page. The result is still in image coordinates
// and may be empty, which callers must test before touching the page.
ImageBox ilSmartImage::checkedClip(SmartPageHandle* h, const ImageBox& box, int32_t px,
                                   int32_t py) const {
    h->page->checkSignature();
    checkConsistency(h->page->bytesPerPixel == channels);
    return ImageBox::intersect(box, pageBoxAt(px, py));
}

// Shared body of readRegion and writeRegion. The box and bufferBox share one coordinate system,
// and a pixel's place in the buffer is its offset from the bufferBox origin. The first page that
// fails ends the loop; pages already written keep their new pixels.
int32_t ilSmartImage::transferRegion(bool writing, ImageBox box, void* buffer, ImageBox bufferBox,
                                     const PixelLayout* layout) {
    checkValid();
    checkConsistency(directory.fillPage != nullptr);
    validate();
    const int32_t callerSpace = callerSpaceOf(layout, coordinateSpace);
    if (callerSpace) {
        // Both boxes must be in image space before the page grid can cut them. They are mapped
        // back page by page further down, because the layout handed to the view still names the
        // caller's space.
        box = mapBoxBetween(callerSpace, box, nullptr, nullptr, 0);
        bufferBox = mapBoxBetween(callerSpace, bufferBox, nullptr, nullptr, 0);
        if (!writing && box.isEmpty())
            return 0;
    }
    // Recorded before any page is visited, so the box counts as written even if a page fails
    // later. The data bounds, in contrast, grow only after full success.
    if (writing)
        writtenBox.unite(writtenBox, box);
    SmartPageList list;
    list.build(directory, box.x, box.y, box.nx, box.ny, writing ? 1 : 0, true);
    SmartPageView view;
    int32_t result = 0;
    int32_t px, py;
    while (result == 0) {
        SmartPageHandle* h = list.next(px, py);
        if (!h)
            break;
        // With P for kSmartPageSize, a box 30 wide starting at x = P - 10 gives a clip 10 wide on
        // the page at 0 and one 20 wide on the page at P.
        const ImageBox clip = checkedClip(h, box, px, py);
        if (clip.isEmpty())
            continue;
        // A page written whole never loads its old pixels. A constant page
        // written in part gets its value only around the written box: the
        // rest is about to be overwritten.
        int32_t mode = SmartPageHandle::RealizeRead;
        bool fillAround = false;
        uint32_t constantValue = 0;
        if (writing) {
            const bool whole = isWholePage(clip, px, py);
            // The shortcut needs a layout that sets every channel, since channels left out would
            // have to keep their old values in the written box too. A pinned page is excluded and
            // takes the ordinary RealizeWrite path.
            fillAround = !whole && writesWholePixels(layout, channels) && h->page &&
                         h->page->state == SmartPage::StateConstant && h->page->pinCount == 0;
            // Taken before the bind, because binding for overwrite turns the page into an
            // in-memory one and the constant must be put back by hand.
            if (fillAround)
                constantValue = h->page->constantValue;
            mode = whole || fillAround ? SmartPageHandle::RealizeOverwrite
                                       : SmartPageHandle::RealizeWrite;
        }
        // Binding realizes the page in the chosen mode and may leave the handle with a different
        // page, so the code below goes through h->page again instead of keeping an earlier
        // pointer.
        if (!view.bind(h, mode, layout)) {
            result = ilStatus::NoMemory;
            break;
        }
        if (fillAround) {
            // Only what the caller's buffer covers is written.
            const ImageBox written = moved(ImageBox::intersect(clip, bufferBox), -px, -py, 0);
            result = view.view->fillRegion(0, 0, 0, kSmartPageSize, kSmartPageSize, 1,
                                           &constantValue, nullptr, &written);
            if (result != 0) {
                view.unbind();
                break;
            }
        }
        if (writing) {
            // Whatever was known about the old pixels' alpha no longer holds after a write, so the
            // page falls back to the class that promises nothing.
            h->page->alphaClass = SmartPage::AlphaMixed;
            h->page->pristine = 0;
            checkConsistency(h->page->state == SmartPage::StateInMemory);
        }
        // Shifting both boxes by the page origin keeps their relation. For the page at P, a pixel
        // at P + 3 becomes column 3 and a buffer starting at P - 5 starts at -5, so the pixel is
        // still 8 columns into the buffer.
        const ImageBox local =
            toCallerSpace(moved(clip, -px, -py, 0), coordinateSpace, callerSpace);
        const ImageBox lb =
            toCallerSpace(moved(bufferBox, -px, -py, 0), coordinateSpace, callerSpace);
        result =
            writing
                ? view.view->writeRegion(local.x, local.y, local.z, local.nx, local.ny, local.nz,
                                         buffer, lb.x, lb.y, lb.z, lb.nx, lb.ny, lb.nz, layout)
                : view.view->readRegion(local.x, local.y, local.z, local.nx, local.ny, local.nz,
                                        buffer, lb.x, lb.y, lb.z, lb.nx, lb.ny, lb.nz, layout);
        // Reached on failure as well, since the result is tested only at the top of the loop; each
        // bound page is thus released before the loop ends.
        view.unbind();
    }
    if (writing && result == 0)
        growDataBounds(box);
    return result;
}

// The box at x, y, z is always in this image and the one at ox, oy, oz in the other; intoThis only
// chooses which of them is the source. When copying in, the other image reads straight into this
// image's pages; when copying out, it is handed page memory or a constant to write.
int32_t ilSmartImage::copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                 int32_t nz, ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                                 const PixelLayout* layout, bool intoThis) {
    if (nx < 1 || ny < 1 || nz < 1)
        return 0;
    checkValid();
    validate();
    if (!other)
        return ilStatus::NoSource;
    other->validate();
    // Only overlapping boxes need the detour through a second image. Separate boxes of the same
    // image are copied directly by the loops below.
    if (other == this) {
        const ImageBox a(x, y, z, nx, ny, nz), b(ox, oy, oz, nx, ny, nz);
        if (!ImageBox::intersect(a, b).isEmpty())
            return copyOverlappingSelf(x, y, z, nx, ny, nz, ox, oy, oz, layout, intoThis);
    }
    int32_t result = 0;

    // Describes the memory of this image's pages, which serves as the buffer in both directions. A
    // caller's layout contributes only its channel selection; its data type, order and coordinate
    // space are not used here.
    PixelLayout transfer(dataType, order, channels, nullptr, 0, coordinateSpace, 0);
    if (layout) {
        transfer.channels = layout->channels;
        transfer.firstChannel = layout->firstChannel;
        transfer.channelList = layout->channelList;
    }
    const bool sameLayout = other->channels == channels && other->dataType == dataType &&
                            other->order == order && other->coordinateSpace == coordinateSpace;
    const PixelLayout* transferLayout = (!layout && sameLayout) ? nullptr : &transfer;

    const int32_t dx = ox - x, dy = oy - y, dz = oz - z;
    ilSmartImage* smartOther = asSmartImage(other);
    // Pages can be shared only if the two page grids coincide, so the x and y offsets must be
    // multiples of the page size (0 included). A layout rules sharing out because it may select or
    // reorder channels.
    const bool sharing = smartOther && dx % kSmartPageSize == 0 && dy % kSmartPageSize == 0 &&
                         !layout && other->channels == channels;
    ImageBox box(x, y, z, nx, ny, nz);
    SmartPageView view;
    int32_t px, py;

    if (intoThis) {
        writtenBox.unite(writtenBox, box);
        SmartPageList list;
        list.build(directory, x, y, nx, ny, 1, true);
        while (result == 0) {
            SmartPageHandle* h = list.next(px, py);
            if (!h)
                break;
            const ImageBox clip = checkedClip(h, box, px, py);
            if (clip.isEmpty())
                continue;
            // Without a source page here, the copy falls through to reading pixels, so sharing is
            // only ever a shortcut.
            SmartPageHandle* otherPage =
                sharing ? smartOther->directory.pageAt(px + dx, py + dy, false) : nullptr;
            // A page is taken over as a unit. Sharing for a partly covered page would also replace
            // the pixels outside the box.
            if (otherPage && isWholePage(clip, px, py)) {
                // Page references move, not pixels.
                h->share(otherPage->page);
                continue;
            }
            // Saved before the bind and the reset to AlphaMixed. If the source page has the same
            // class, mixing pixels of both cannot change it: transparent pixels copied onto a
            // transparent page leave it transparent.
            const int32_t remembered = h->page ? h->page->alphaClass : SmartPage::AlphaTransparent;
            if (!view.bind(h, SmartPageHandle::RealizeWrite)) {
                result = ilStatus::NoMemory;
                break;
            }
            h->page->alphaClass = SmartPage::AlphaMixed;
            h->page->pristine = 0;
            if (otherPage && otherPage->page && otherPage->page->alphaClass == remembered)
                h->page->alphaClass = remembered;
            checkConsistency(h->page->state == SmartPage::StateInMemory);
            const ImageBox from = moved(clip, dx, dy, dz);
            // The buffer is the page's own memory, given as the whole page in the other image's
            // coordinates. With dx = 5 and the page at P, the buffer starts at P + 5; a clip
            // starting at P + 2 is read from P + 7 and lands in column 2.
            result = other->readRegion(from.x, from.y, from.z, from.nx, from.ny, from.nz,
                                       h->page->data, px + dx, py + dy, dz, kSmartPageSize,
                                       kSmartPageSize, 1, transferLayout);
            view.unbind();
        }
        // Also runs when the loop stopped early, since pages finished before the failure already
        // hold copied pixels.
        growDataBounds(box);
    } else {
        // For a box over columns 0 to 99 and data bounds over 20 to 59, the fill sets columns 0 to
        // 19 and 60 to 99 of the target, and the page loop then copies only 20 to 59. If the fill
        // fails, the loop is not entered.
        if (!dataBounds.contains(box)) {
            // What lies outside the data bounds is the fill value.
            const ImageBox inside = moved(dataBounds, dx, dy, dz);
            result = other->fillRegion(ox, oy, oz, nx, ny, nz, fillValue.samples, transferLayout,
                                       &inside);
            box = ImageBox::intersect(box, dataBounds);
            if (box.isEmpty()) {
                status = result;
                return result;
            }
        }
        SmartPageList list;
        list.build(directory, box.x, box.y, box.nx, box.ny, 0, true);
        // The first page that fails ends the copy and gives its status.
        while (result == 0) {
            SmartPageHandle* h = list.next(px, py);
            if (!h)
                break;
            const ImageBox clip = checkedClip(h, box, px, py);
            if (clip.isEmpty())
                continue;
            if (!view.bind(h, SmartPageHandle::RealizeRead)) {
                result = ilStatus::NoMemory;
                break;
            }
            const ImageBox to = moved(clip, dx, dy, dz);
            SmartPage* page = h->page;
            // Binding for reading can leave a constant page constant, so both states are handled.
            // A constant is passed on as a fill, which spares expanding it and lets a smart image
            // target keep whole pages constant.
            if (page->state == SmartPage::StateInMemory) {
                result = other->writeRegion(to.x, to.y, to.z, to.nx, to.ny, to.nz, page->data,
                                            px + dx, py + dy, dz, kSmartPageSize, kSmartPageSize, 1,
                                            transferLayout);
            } else if (page->state == SmartPage::StateConstant) {
                // The constant is stored in this image's sample format, so the fill takes the same
                // transfer layout as pixels from page memory would.
                result = other->fillRegion(to.x, to.y, to.z, to.nx, to.ny, to.nz,
                                           &page->constantValue, transferLayout, nullptr);
            } else {
                result = ilStatus::Refused;
                checkConsistency(false);
            }
            view.unbind();
        }
    }
    status = result;
    return result;
}

int32_t ilSmartImage::copyOverlappingSelf(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                          int32_t nz, int32_t ox, int32_t oy, int32_t oz,
                                          const PixelLayout* layout, bool intoThis) {
    // Page by page, a copy onto an overlapping part of the same image would
    // read pixels it has already overwritten. The source box goes into a
    // second image first, at the same place (whole pages are shared there,
    // not copied: the writes below detach this image's pages), and the copy
    // is made from it.
    ilImageRef held(new ilSmartImage(fillValue));
    auto* copy = static_cast<ilSmartImage*>(held.get());
    // The source is the other box when copying in and the own box when copying out.
    const int32_t sx = intoThis ? ox : x, sy = intoThis ? oy : y, sz = intoThis ? oz : z;
    // Source and target positions are equal, so the offset is 0 and the page grids coincide, as
    // sharing requires. Since the temporary is a different object from this image, neither copy
    // takes the overlap path again.
    int32_t result = copy->copyRegion(sx, sy, sz, nx, ny, nz, this, sx, sy, sz, nullptr, true);
    if (result == 0)
        result = intoThis ? copyRegion(x, y, z, nx, ny, nz, copy, ox, oy, oz, layout, true)
                          : copy->copyRegion(x, y, z, nx, ny, nz, this, ox, oy, oz, layout, false);
    status = result;
    return result;
}

// Fills the box except for leaveAlone. Fully covered pages become constants when the layout
// permits, and the others are filled through a view. A null value means zero samples, and
// leaveAlone is in the same coordinates as the box, so both are mapped together.
int32_t ilSmartImage::fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                 int32_t nz, const void* value, const PixelLayout* layout,
                                 const ImageBox* leaveAlone) {
    clampToValidRange(x, y, nx, ny);
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    checkValid();
    checkConsistency(directory.fillPage != nullptr);
    validate();
    const uint8_t zeros[32] = {};
    if (!value)
        value = zeros;
    ImageBox box(x, y, z, nx, ny, nz);
    ImageBox leave;
    bool hasLeave = leaveAlone != nullptr;
    if (hasLeave)
        leave = *leaveAlone;
    PixelLayout fillLayout;
    const PixelLayout* fillLayoutPtr = nullptr;
    if (layout) {
        fillLayout = *layout;
        // The boxes are mapped to image space here, once. Leaving the caller's space in the layout
        // would make the page view map the page-local boxes a second time.
        fillLayout.coordinateSpace = coordinateSpace;
        fillLayoutPtr = &fillLayout;
        const int32_t callerSpace = callerSpaceOf(layout, coordinateSpace);
        if (callerSpace) {
            box = mapBoxBetween(callerSpace, box, nullptr, nullptr, 0);
            if (hasLeave)
                leave = mapBoxBetween(callerSpace, leave, nullptr, nullptr, 0);
        }
    }
    // Tested before anything is recorded, so a fill with nothing to do leaves the written box and
    // the pages alone.
    if (hasLeave && leave.contains(box))
        return 0;
    // An empty box protects nothing, so the fill goes on as if none had been given.
    if (hasLeave && (leave.nx == 0 || leave.ny == 0 || leave.nz == 0))
        hasLeave = false;

    // Whole pages become constant pages when the value can be taken as a
    // page constant through the layout.
    bool layoutFillsPixel = true;
    if (layout) {
        // A page constant replaces all channels at once, so each image channel needs a valid
        // source in the layout. Three channels on a 4-channel image fail the test, and such fills
        // go through the view pixel by pixel.
        const int32_t n = layout->channels ? layout->channels : channels;
        layoutFillsPixel = n == channels;
        for (int32_t k = 0; k < channels && layoutFillsPixel; ++k) {
            const int32_t c = layout->channelNumber(k);
            layoutFillsPixel = c >= 0 && c < channels;
        }
    }
    uint32_t pageValue = 0;
    // Four channels fill the whole 32-bit word; otherwise one byte is the value. The copy by
    // memcpy avoids any demand on the alignment of the caller's pointer.
    if (channels == 4)
        std::memcpy(&pageValue, value, sizeof pageValue);
    else
        pageValue = *static_cast<const uint8_t*>(value);
    if (layout && layoutFillsPixel) {
        // The layout's channel selection and conversion apply to the page
        // constant too: fill one pixel over it.
        auto* pixel = new ilDKMemoryImg(&pageValue, ilSize(1, 1, 1, channels), DataType::UChar,
                                        DimensionOrder::Interleaved);
        pixel->ref();
        pixel->fillRegion(0, 0, 0, 1, 1, 1, value, &fillLayout, nullptr);
        pixel->unref();
    }

    writtenBox.unite(writtenBox, box);
    SmartPageList list;
    list.build(directory, box.x, box.y, box.nx, box.ny, 1, false);
    SmartPageView view;
    int32_t result = 0;
    bool filledAny = false;
    int32_t px, py;
    while (result == 0) {
        SmartPageHandle* h = list.next(px, py);
        if (!h)
            break;
        const ImageBox clip = checkedClip(h, box, px, py);
        if (clip.isEmpty())
            continue;
        ImageBox localLeave;
        bool leavePart = false;
        if (hasLeave) {
            const ImageBox k = ImageBox::intersect(clip, leave);
            // The intersection lies inside the clip, so equal sizes mean that it is the whole
            // clip.
            if (k.nx == clip.nx && k.ny == clip.ny && k.nz == clip.nz)
                continue; // all of this page's part is left alone
            if (!k.isEmpty()) {
                localLeave = moved(k, -px, -py, 0);
                leavePart = true;
            }
        }
        // Stays false when every visited page was left alone entirely, and then no content change
        // is announced after the loop.
        filledAny = true;
        // The clip lies within one page, so full width and height also imply that it starts at the
        // page origin. A protected part rules the constant out, as a constant has one value for
        // the whole page.
        const bool wholePage = clip.nx >= kSmartPageSize && clip.ny >= kSmartPageSize &&
                               clip.nz >= 1 && !leavePart && layoutFillsPixel;
        if (wholePage) {
            if (!h->realize(SmartPageHandle::RealizeReset)) {
                result = ilStatus::NoMemory;
                break;
            }
            h->page->alphaClass = SmartPage::AlphaMixed;
            h->page->pristine = 0;
            h->fill(pageValue);
            // The view was not bound for this page, so there is nothing to unbind.
            continue;
        }
        if (!view.bind(h, SmartPageHandle::RealizeWrite)) {
            result = ilStatus::NoMemory;
            break;
        }
        if (int64_t(clip.nx) * clip.ny != 0) {
            h->page->alphaClass = SmartPage::AlphaMixed;
            h->page->pristine = 0;
            const ImageBox local = moved(clip, -px, -py, 0);
            // The view gets the caller's value and layout, not pageValue, and does the channel
            // selection and conversion itself.
            result = view.view->fillRegion(local.x, local.y, local.z, local.nx, local.ny, local.nz,
                                           value, fillLayoutPtr, leavePart ? &localLeave : nullptr);
        }
        view.unbind();
    }
    if (result == 0 && filledAny) {
        if (hasLeave && box.contains(dataBounds)) {
            setDataBounds(ImageBox::intersect(leave, dataBounds), true);
        } else {
            trimPending = 1;
            markAltered(ilChange::Content);
        }
    }
    growDataBounds(box);
    validate();
    status = result;
    return result;
}

// Leases pages to the caller as direct memory. Failures are reported per request in its status
// while the function itself returns 0, so callers must check each request. Pages obtained here go
// back through releasePages.
int32_t ilSmartImage::requestPages(ilPageRequest* requests, int32_t flags, int32_t count) {
    validate();
    const bool forWriting = (flags & 0x200) != 0;
    // Overwrite and fill-later count only together with the write flag; on a read request they are
    // ignored.
    const bool overwriting = forWriting && (flags & kPageRequestOverwrite) != 0;
    const bool fillLater = forWriting && (flags & kPageRequestFillLater) != 0;
    for (int32_t i = 0; i < count; ++i) {
        ilPageRequest& r = requests[i];
        int32_t px, py;
        pageOriginPair(r.x, r.y, px, py);
        SmartPageHandle* h = directory.pageAt(px, py, true);
        h->page->checkSignature();
        // The bounds grow by the full page for read requests too, whereas the written box grows
        // only for writes.
        growDataBounds(pageBoxAt(px, py));
        checkConsistency(h->page->bytesPerPixel == channels);
        if (forWriting)
            writtenBox.unite(writtenBox, pageBoxAt(px, py));
        // The outputs are cleared first, so a request that fails below keeps a null page and
        // releasePages skips it.
        r.status = 0;
        r.page = nullptr;
        r.constant = false;
        // A constant page to be filled by the caller is realized as one
        // being overwritten: memory of its own, the bytes left alone.
        const bool later =
            fillLater && h->page->state == SmartPage::StateConstant && h->page->pinCount == 0;
        // Saved before realize, which replaces the constant state. The caller gets the value in
        // constantValue and has to fill the page with it, because the new memory is not
        // initialized here.
        const uint32_t laterValue = later ? h->page->constantValue : 0;
        if (!h->realize(overwriting || later ? SmartPageHandle::RealizeOverwrite
                        : forWriting         ? SmartPageHandle::RealizeWrite
                                             : SmartPageHandle::RealizeRead)) {
            r.status = ilStatus::NoMemory;
            continue;
        }
        SmartPage* page = h->page;
        if (later) {
            r.constant = true;
            r.constantValue = laterValue;
        }
        // A page realized for reading may still be a constant without pixel memory. The caller
        // needs an address, so it is expanded first; if that fails, no lease is counted.
        const bool wasConstant = page->state == SmartPage::StateConstant;
        if (wasConstant && !h->expandConstant()) {
            r.status = ilStatus::NoMemory;
            continue;
        }
        ++page->leaseCount;
        h->pin();
        // A read-leased constant becomes a constant again at the last release.
        if (wasConstant)
            page->scanMarker = 255;
        // The descriptor points at the page's own memory and copies no pixels.
        r.page = new ilPage(px, py, 0, page->bytesPerPixel, page->data);
    }
    return 0;
}

void ilSmartImage::releasePages(ilPageRequest* requests, int32_t count) {
    validate();
    for (int32_t i = 0; i < count; ++i) {
        ilPageRequest& r = requests[i];
        if (!r.page)
            continue;
        int32_t px, py;
        // The page is looked up again from the request's coordinates, so the caller must keep x
        // and y unchanged between request and release.
        pageOriginPair(r.x, r.y, px, py);
        SmartPageHandle* h = directory.pageAt(px, py, false);
        if (h->page && h->page->leaseCount > 0 && --h->page->leaseCount == 0)
            h->unpin();
        delete r.page;
        // Clearing the pointer makes a second release of the same request do nothing, so its lease
        // is not given back twice.
        r.page = nullptr;
    }
}
