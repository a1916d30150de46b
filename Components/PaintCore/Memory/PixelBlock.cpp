/*
 * Copies a box of samples between two blocks of memory, or fills a block from one constant pixel
 * value, converting types on the way. A caller builds each block, then sets mirroring,
 * transposition or a clip; mirroring and transposition recompute the element steps that all
 * addressing relies on. copyPixels intersects the boxes, cuts out the source's excluded region and
 * passes what remains to BoxCopy. That tries plain memory moves first and falls back to conversion
 * runs chosen by destination and source type.
 */
#include "Components/PaintCore/Memory/PixelBlock.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Memory/ilSampleConvertPrivate.h"

PixelBlock PixelBlock::makeBuffer(void* data, int32_t dataType, int32_t order, int32_t channels,
                                  const int32_t* channelList, int32_t nx, int32_t ny, int32_t nz,
                                  int32_t x, int32_t y, int32_t z, int32_t firstChannel) {
    PixelBlock b;
    b.data = data;
    b.dataType = dataType;
    // With one channel all orders describe the same memory, so Separate stands for them and
    // BoxCopy's separate-to-separate moves apply whatever order was passed.
    b.order = channels > 1 ? order : DimensionOrder::Separate;
    b.channelCount = channels;
    b.channelList = channelList;
    b.nx = nx;
    b.ny = ny;
    b.nz = nz;
    b.x = x;
    b.y = y;
    b.z = z;
    b.firstChannel = firstChannel;
    b.computeSteps();
    return b;
}

// Conversion runs read samples straight from the address of the value, so its samples must lie at
// the very start of PixelValue.
PixelBlock PixelBlock::makeConstant(const PixelValue& value, const ImageBox* exclude,
                                    const int32_t* channelList, int32_t firstChannel) {
    PixelBlock b;
    // The engine only reads through a constant block.
    b.data = const_cast<PixelValue*>(&value);
    b.constant = true;
    b.dataType = value.type;
    b.channelCount = value.channels;
    b.order = 0;
    if (exclude)
        b.exclude = *exclude;
    b.channelList = channelList;
    b.firstChannel = firstChannel;
    b.computeSteps();
    return b;
}

// Bit 0 mirrors X and bit 1 mirrors Y, so 3 mirrors both. Steps are rebuilt from the sizes, not
// negated in place, so setting the same mirror twice does not cancel it.
void PixelBlock::setMirror(int32_t bits) {
    mirrorX = (bits & 1) != 0;
    mirrorY = (bits & 2) != 0;
    computeSteps();
}

void PixelBlock::setTransposed(bool flag) {
    transposed = flag;
    computeSteps();
}

// An empty box turns clipping off instead of clipping everything away.
void PixelBlock::setClip(const ImageBox& box) {
    clip = box;
    clipOn = !box.isEmpty();
}

int PixelBlock::classify(const ImageBox& box) const {
    if (exclude.isEmpty())
        return 0;
    if (ImageBox::intersect(box, exclude).isEmpty())
        return 0;
    if (exclude.contains(box))
        return 2;
    return 1;
}

// On a mirrored axis the step is negative, so the coordinate is first shifted back by size - 1 to
// keep the index inside the block. With x = 0, nx = 4 and a step of -1, px = 0 gives (0 - 3) * -1
// = 3 and px = 3 gives 0.
int64_t PixelBlock::elementIndex(int32_t px, int32_t py, int32_t pz, int32_t k) const {
    return (int64_t(px) - x - (mirrorX ? nx - 1 : 0)) * stepX +
           (int64_t(py) - y - (mirrorY ? ny - 1 : 0)) * stepY + (int64_t(pz) - z) * stepZ +
           int64_t(k) * channelStep;
}

void PixelBlock::computeSteps() {
    const int64_t c = channelCount, w = nx, h = ny, d = nz;
    if (constant) {
        channelStep = 1;
        stepX = stepY = stepZ = 0;
        return;
    }
    switch (order) {
    // For 10 x 5 pixels with 3 channels, X steps 3, Y steps 30 and Z steps 150. Transposed,
    // columns are contiguous instead, giving X 15 and Y 3.
    case DimensionOrder::Interleaved:
        channelStep = 1;
        stepX = transposed ? h * c : c;
        stepY = transposed ? c : w * c;
        stepZ = w * h * c;
        break;
    // Each row holds its channels one after another: at 10 x 5 with 3 channels, channel 1 starts
    // 10 elements after channel 0.
    case DimensionOrder::Sequential:
        channelStep = transposed ? h : w;
        stepX = transposed ? h * c : 1;
        stepY = transposed ? 1 : w * c;
        stepZ = w * h * c;
        break;
    case DimensionOrder::Separate:
        channelStep = w * h * d;
        stepX = transposed ? h : 1;
        stepY = transposed ? 1 : w;
        stepZ = w * h;
        break;
    default: // an unknown order addresses nothing but element 0
        channelStep = 0;
        stepX = stepY = stepZ = 0;
        break;
    }
    if (mirrorX)
        stepX = -stepX;
    if (mirrorY)
        stepY = -stepY;
}

int sampleShift(int32_t dataType) {
    switch (dataTypeBytes(dataType, 1)) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

namespace {

using ilconv::Bit;

// One run of n elements from source to destination, with element steps.
using RunFn = void (*)(void* dst, int64_t di, int64_t ds, const void* src, int64_t si, int64_t ss,
                       int64_t n);

template <class D, class S> inline D convertOne(S v) {
    if constexpr (ilconv::isReal<S>)
        return ilconv::fromReal<D>(static_cast<double>(v));
    else
        return ilconv::fromInteger<D>(static_cast<int64_t>(v));
}

// The same value as convertOne, in a form the compiler turns into vector
// instructions: integers of up to 32 bits become reals directly (exact, or
// rounded the same way as through 64 bits), and a float becomes an integer
// narrower than 32 bits through the same 32-bit truncation (out of range and
// NaN give the most negative value) without the detour through double.
template <class D, class S> inline D convertFast(S v) {
    if constexpr (ilconv::isReal<D> && !ilconv::isReal<S> && sizeof(S) <= 4) {
        return static_cast<D>(v);
    } else if constexpr (std::is_same_v<S, float> && !ilconv::isReal<D> && sizeof(D) < 4) {
        // NaN fails both comparisons and takes the INT32_MIN branch, whose low bits are zero, so
        // an 8- or 16-bit sample becomes 0. For uint8_t, 300.7 truncates to 300 and keeps the low
        // byte, 44; -1.5 becomes -1 and stores 255.
        const int32_t t =
            v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : INT32_MIN;
        return static_cast<D>(static_cast<uint32_t>(t));
    } else {
        return convertOne<D>(v);
    }
}

// A run whose source step is a small constant (one channel out of
// interleaved pixels): a fixed stride lets the loop be vectorised.
template <class D, class S, int64_t kStep> void runStrided(D* d, const S* s, int64_t n) {
    for (int64_t j = 0; j < n; ++j)
        d[j] = convertFast<D>(s[j * kStep]);
}

template <class D, class S>
void runConvert(void* dst, int64_t di, int64_t ds, const void* src, int64_t si, int64_t ss,
                int64_t n) {
    // 1-bit samples have no address of their own, so they are reached by index from the block
    // start instead of through a typed pointer.
    if constexpr (std::is_same_v<D, Bit> || std::is_same_v<S, Bit>) {
        for (int64_t j = 0; j < n; ++j)
            ilconv::writeSample<D>(dst, di + j * ds, ilconv::readSample<S>(src, si + j * ss));
    } else {
        D* d = static_cast<D*>(dst) + di;
        const S* s = static_cast<const S*>(src) + si;
        if (ds == 1) {
            switch (ss) {
            case 1:
                runStrided<D, S, 1>(d, s, n);
                return;
            case 2:
                runStrided<D, S, 2>(d, s, n);
                return;
            case 3:
                runStrided<D, S, 3>(d, s, n);
                return;
            case 4:
                runStrided<D, S, 4>(d, s, n);
                return;
            default:
                break;
            }
        }
        for (int64_t j = 0; j < n; ++j)
            d[j * ds] = convertFast<D>(s[j * ss]);
    }
}

// The result indexes both the rows in runFor and the columns in RunRow, so all three lists have to
// keep the same order.
int typeIndex(int32_t type) {
    switch (type) {
    case DataType::Bit:
        return 0;
    case DataType::UChar:
        return 1;
    case DataType::Char:
        return 2;
    case DataType::UShort:
        return 3;
    case DataType::Short:
        return 4;
    case DataType::ULong:
        return 5;
    case DataType::Long:
        return 6;
    case DataType::Float:
        return 7;
    case DataType::Double:
        return 8;
    default:
        return -1;
    }
}

template <class D> struct RunRow {
    static constexpr RunFn fns[9] = {
        runConvert<D, Bit>,      runConvert<D, uint8_t>, runConvert<D, int8_t>,
        runConvert<D, uint16_t>, runConvert<D, int16_t>, runConvert<D, uint32_t>,
        runConvert<D, int32_t>,  runConvert<D, float>,   runConvert<D, double>};
};

RunFn runFor(int32_t destType, int32_t srcType) {
    static constexpr const RunFn* rows[9] = {
        RunRow<Bit>::fns,      RunRow<uint8_t>::fns, RunRow<int8_t>::fns,
        RunRow<uint16_t>::fns, RunRow<int16_t>::fns, RunRow<uint32_t>::fns,
        RunRow<int32_t>::fns,  RunRow<float>::fns,   RunRow<double>::fns};
    int d = typeIndex(destType), s = typeIndex(srcType);
    if (d < 0 || s < 0)
        return nullptr;
    return rows[d][s];
}

int32_t channelNumberOf(const PixelBlock& b, int32_t k) {
    return b.channelList ? b.channelList[k] : b.firstChannel + k;
}

// Source channel index that holds channel number `number`, or -1.
int32_t sourceChannelFor(const PixelBlock& src, int32_t number) {
    // The first match wins when a list repeats a number.
    if (src.channelList) {
        for (int32_t i = 0; i < src.channelCount; ++i)
            if (src.channelList[i] == number)
                return i;
        return -1;
    }
    int32_t i = number - src.firstChannel;
    return (i >= 0 && i < src.channelCount) ? i : -1;
}

// Compares position by position, because a bulk move keeps channel positions: the same numbers in
// another order do not qualify.
bool sameChannels(const PixelBlock& a, const PixelBlock& b) {
    if (a.channelCount != b.channelCount)
        return false;
    for (int32_t k = 0; k < a.channelCount; ++k)
        if (channelNumberOf(a, k) != channelNumberOf(b, k))
            return false;
    return true;
}

// Same sample size: equal types, or the signed and unsigned integer of one
// width. Reals only with the same real type.
bool sameSampleSize(int32_t a, int32_t b) {
    if (a == b)
        return true;
    auto group = [](int32_t t) {
        switch (t) {
        case DataType::UChar:
        case DataType::Char:
            return 1;
        case DataType::UShort:
        case DataType::Short:
            return 2;
        case DataType::ULong:
        case DataType::Long:
            return 3;
        default:
            return 0;
        }
    };
    // Group 0 holds 1-bit, real and unknown types, so Float never pairs with Long although both
    // take four bytes. Within an integer group, keeping the low bits equals copying the bytes.
    return group(a) != 0 && group(a) == group(b);
}

// Copies one box without further clipping, so the box must already lie inside the destination and
// inside a source that has extents. The bases are the element indices of the box's first pixel in
// channel 0; the loops add row, plane and channel steps to them.
struct BoxCopy {
    const PixelBlock& dest;
    const PixelBlock& src;
    const ImageBox& box;
    int64_t destBase;
    int64_t srcBase;

    void moveElements(int64_t destIndex, int64_t srcIndex, int64_t count, int shift) const {
        std::memmove(static_cast<uint8_t*>(dest.data) + (destIndex << shift),
                     static_cast<const uint8_t*>(src.data) + (srcIndex << shift),
                     size_t(count << shift));
    }

    // One memory move per row of `count` elements, for one channel pair.
    void moveRows(int64_t destStart, int64_t srcStart, int64_t count, int shift) const {
        for (int32_t z = 0; z < box.nz; ++z)
            for (int32_t y = 0; y < box.ny; ++y)
                moveElements(destStart + z * dest.stepZ + y * dest.stepY,
                             srcStart + z * src.stepZ + y * src.stepY, count, shift);
    }

    // Pairs channels by number. With a destination list {2, -1, 0} and source channels 0 to 2, f
    // gets (0, 2) and (2, 0); the negative entry is skipped.
    template <class F> void forMatchedChannels(F&& f) const {
        for (int32_t k = 0; k < dest.channelCount; ++k) {
            int32_t number = channelNumberOf(dest, k);
            if (number < 0)
                continue;
            int32_t i = sourceChannelFor(src, number);
            if (i < 0)
                continue;
            f(k, i);
        }
    }

    // Plain memory moves between blocks of one sample size and compatible
    // orders; false when no such path applies.
    bool tryMemoryPath() const {
        // Moves need the samples of a row in forward order, which X mirroring and transposition
        // break. Y mirroring is allowed, since moveRows places each row by its signed step.
        if (src.constant || src.stepX == 0 || dest.mirrorX || src.mirrorX || dest.transposed ||
            src.transposed)
            return false;
        if (dest.dataType == DataType::Bit || src.dataType == DataType::Bit)
            return false;
        if (!sameSampleSize(dest.dataType, src.dataType))
            return false;
        const int shift = sampleShift(dest.dataType);
        if (shift < 0)
            return false;
        const int32_t dOrder = dest.order, sOrder = src.order;
        const bool knownOrders = (dOrder == 1 || dOrder == 2 || dOrder == 4) &&
                                 (sOrder == 1 || sOrder == 2 || sOrder == 4);
        if (!knownOrders)
            return false;
        // One move can span rows only if they are full rows of both blocks and no gap follows a
        // plane. A 100 x 20 box in blocks of 100 x 50 qualifies with nz = 1 but not with nz = 2.
        const bool contiguous = !dest.mirrorY && !src.mirrorY && box.nx == dest.nx &&
                                box.nx == src.nx &&
                                ((box.ny == dest.ny && box.ny == src.ny) || box.nz == 1);
        const bool same = sameChannels(dest, src);
        const int64_t nx = box.nx, ny = box.ny, nz = box.nz, c = dest.channelCount;

        // Interleaved rows mix all channels, so a bulk move works only when both sides are
        // interleaved with identical numbering. Otherwise elementLoops picks the channels out one
        // by one.
        if (dOrder == 1 || sOrder == 1) {
            if (dOrder != sOrder || !same)
                return false;
            if (contiguous)
                moveElements(destBase, srcBase, nx * ny * nz * c, shift);
            else
                moveRows(destBase, srcBase, nx * c, shift);
            return true;
        }
        // A row of one channel is contiguous in both the sequential and the separate order; only
        // the steps between rows, planes and channels differ.
        auto perChannelRows = [&] {
            forMatchedChannels([&](int32_t k, int32_t i) {
                moveRows(destBase + k * dest.channelStep, srcBase + i * src.channelStep, nx, shift);
            });
        };
        if (dOrder == 4 && sOrder == 4) {
            if (contiguous) {
                // Separate channels follow each other without a gap only if the box has the full
                // height and depth of both blocks.
                if (box.ny == dest.ny && box.ny == src.ny && box.nz == dest.nz &&
                    box.nz == src.nz && same) {
                    moveElements(destBase, srcBase, nx * ny * nz * c, shift);
                } else {
                    forMatchedChannels([&](int32_t k, int32_t i) {
                        moveElements(destBase + k * dest.channelStep, srcBase + i * src.channelStep,
                                     nx * ny * nz, shift);
                    });
                }
            } else {
                perChannelRows();
            }
            return true;
        }
        if (dOrder == 2 && sOrder == 2 && contiguous && same) {
            moveElements(destBase, srcBase, nx * ny * nz * c, shift);
            return true;
        }
        perChannelRows(); // sequential, or sequential mixed with separate
        return true;
    }

    void elementLoops() const {
        RunFn fn = runFor(dest.dataType, src.dataType);
        if (!fn)
            return;
        // Matching interleaved pixels let a row run as plain samples at step 1: 100 pixels of 4
        // channels become one run of 400 instead of four strided runs of 100. A negative
        // destination channel rules this out, because the run would write it.
        const bool wholePixel = !src.constant && dest.order == DimensionOrder::Interleaved &&
                                src.order == DimensionOrder::Interleaved && !dest.transposed &&
                                !src.transposed && !dest.mirrorX && !src.mirrorX &&
                                sameChannels(dest, src) && allChannelsPresent();
        auto rows = [&](int64_t dStart, int64_t sStart, int64_t n, int64_t ds, int64_t ss) {
            for (int32_t z = 0; z < box.nz; ++z)
                for (int32_t y = 0; y < box.ny; ++y)
                    fn(dest.data, dStart + z * dest.stepZ + y * dest.stepY, ds, src.data,
                       sStart + z * src.stepZ + y * src.stepY, ss, n);
        };
        if (wholePixel) {
            rows(destBase, srcBase, int64_t(box.nx) * dest.channelCount, 1, 1);
            return;
        }
        forMatchedChannels([&](int32_t k, int32_t i) {
            rows(destBase + k * dest.channelStep, srcBase + i * src.channelStep, box.nx, dest.stepX,
                 src.stepX);
        });
    }

    bool allChannelsPresent() const {
        for (int32_t k = 0; k < dest.channelCount; ++k)
            if (channelNumberOf(dest, k) < 0)
                return false;
        return true;
    }

    void run() const {
        if (!tryMemoryPath())
            elementLoops();
    }
};

void copyBox(const PixelBlock& dest, const PixelBlock& src, const ImageBox& box) {
    if (box.isEmpty())
        return;
    BoxCopy copy{dest, src, box, dest.elementIndex(box.x, box.y, box.z, 0),
                 src.constant ? 0 : src.elementIndex(box.x, box.y, box.z, 0)};
    copy.run();
}

} // namespace

// Limits the work to the destination box and its clip, then to the source's. A constant source has
// no box, so only its clip applies. The exclusion box is taken from the source alone.
void copyPixels(const PixelBlock& dest, const PixelBlock& src) {
    ImageBox box(dest.x, dest.y, dest.z, dest.nx, dest.ny, dest.nz);
    if (dest.clipOn)
        box = ImageBox::intersect(box, dest.clip);

    // A local copy, because widening replaces the data pointer; `widened` has to live until the
    // copying below is done.
    PixelBlock source = src;
    PixelValue widened;
    if (src.constant) {
        const PixelValue& value = *static_cast<const PixelValue*>(src.data);
        // A constant with fewer channels than the destination repeats its
        // last channel.
        if (!src.channelList && src.channelCount < dest.channelCount &&
            dataTypeBytes(dest.dataType, dest.channelCount) <= int64_t(sizeof value.samples)) {
            // Otherwise destination channels beyond the source count could find no partner and
            // stay unchanged. The size test above keeps the converted samples within PixelValue.
            // The steps stay valid, since those of a constant block do not depend on type or
            // channel count.
            widened.convert(value, dest.dataType, dest.channelCount);
            source.data = &widened;
            source.dataType = widened.type;
            source.channelCount = widened.channels;
        }
        if (src.clipOn)
            box = ImageBox::intersect(box, src.clip);
    } else {
        ImageBox own(src.x, src.y, src.z, src.nx, src.ny, src.nz);
        if (src.clipOn)
            own = ImageBox::intersect(own, src.clip);
        box = ImageBox::intersect(box, own);
    }
    if (box.isEmpty())
        return;

    switch (source.classify(box)) {
    case 0:
        copyBox(dest, source, box);
        break;
    case 2:
        break;
    default: {
        const ImageBox in = ImageBox::intersect(box, source.exclude);
        const int32_t endX = box.x + box.nx, endY = box.y + box.ny, endZ = box.z + box.nz;
        const int32_t inEndX = in.x + in.nx, inEndY = in.y + in.ny, inEndZ = in.z + in.nz;
        // The remainder splits into six disjoint slabs, so no pixel is copied twice. For a 10 x 10
        // x 1 box with a 4 x 4 hole at (3, 3), the first and last slab are empty and the others
        // hold 30, 12, 12 and 30 pixels, together 84 = 100 - 16.
        const ImageBox slabs[6] = {
            {box.x, box.y, box.z, box.nx, box.ny, in.z - box.z},
            {box.x, box.y, in.z, box.nx, in.y - box.y, in.nz},
            {box.x, in.y, in.z, in.x - box.x, in.ny, in.nz},
            {inEndX, in.y, in.z, endX - inEndX, in.ny, in.nz},
            {box.x, inEndY, in.z, box.nx, endY - inEndY, in.nz},
            {box.x, box.y, inEndZ, box.nx, box.ny, endZ - inEndZ},
        };
        for (const ImageBox& slab : slabs)
            if (!slab.isEmpty())
                copyBox(dest, source, slab);
        break;
    }
    }
}
