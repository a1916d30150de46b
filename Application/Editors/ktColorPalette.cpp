/*
 * Keeps a grid of colour swatches, four to a row, whose values live in user preferences, and
 * paints it into a pixel buffer supplied from outside. A cell holds the packed colour used for
 * drawing, and a pointer beside it leads to the preference it came from; edits and resets write
 * both so that they stay equal. render() also assigns the cell positions that hit testing reads,
 * so it has to run before a pointer position can be matched. A colour waiting in pendingColor_ is
 * either stored over a cell or inserted after one.
 */
#include "Application/Editors/ktColorPalette.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPaletteTopBorder = 37;
constexpr uint32_t kPaletteBackground = 0xFF83909Cu; // (131, 144, 156)

// Index 0 gives "Custom 01". The text is the lookup key, so another format would no longer find
// colours kept under the old names.
ktString::IString swatchPreferenceName(int index) {
    char text[32];
    std::snprintf(text, sizeof text, "Custom %02d", index + 1);
    return ktString::IString(text, ktString::UTF8);
}

ktColor defaultSwatchValue() {
    ktColor c;
    c.setBytes(213, 213, 216, 255);
    return c;
}

uint32_t channel(uint32_t word, int shift) {
    return (word >> shift) & 0xFFu;
}

// Rounded a * b / 255 without a division, for inputs 0..255: 128 * 128 gives t = 16512, then
// (16512 + 64) >> 8 = 64. A factor of 255 returns the other value unchanged.
uint32_t mulUn8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied source over destination.
uint32_t over(uint32_t src, uint32_t dst) {
    const uint32_t inv = 255 - channel(src, 24);
    uint32_t out = 0;
    // The cap at 255 keeps a source channel larger than its alpha from carrying into the next
    // channel's bits.
    for (int s = 0; s < 32; s += 8)
        out |= std::min<uint32_t>(255, channel(src, s) + mulUn8(channel(dst, s), inv)) << s;
    return out;
}

// Every channel scaled by the mask's coverage.
uint32_t scaled(uint32_t word, uint32_t coverage) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= mulUn8(channel(word, s), coverage) << s;
    return out;
}

// The coverage a mask picture gives: its alpha, or its grey where it has no
// alpha of its own.
uint32_t maskCoverage(uint32_t word) {
    return channel(word, 24);
}

} // namespace

ktColorPalette::ktColorPalette(int count, int height, const Pictures& pictures)
    : pictures_(pictures), height_(height) {
    const ktColor def = defaultSwatchValue();
    cells_.resize(static_cast<size_t>(std::max(0, count)));
    preferences_.reserve(cells_.size());
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        // Only the address is kept, so the preference has to outlive the palette.
        ktColor& value =
            userPreferenceLookup<ktColor>(swatchPreferenceName(i), &def, userPreferenceRegistry());
        preferences_.push_back(&value);
        cells_[static_cast<size_t>(i)].color = displayColorOf(value);
    }
    addPreferenceResetHandler(this);
}

ktColorPalette::~ktColorPalette() {
    removePreferenceResetHandler(this);
}

// A height of 1080 gives 680 / 36 = 18 rows; anything up to 435 gives 0.
int ktColorPalette::rowsForScreenHeight(int screenHeight) {
    // Lower screens have no room below the editor's wheel: no rows rather
    // than a negative count.
    return std::max(0, (screenHeight - 400) / 36);
}

int ktColorPalette::processRows() {
    // Measured on the first call only; a later change of resolution leaves the row count as it
    // was.
    static const int rows = rowsForScreenHeight(GetSystemMetrics(SM_CYSCREEN));
    return rows;
}

// From the low byte up this is 213, 213, 216, 255, the bytes of defaultSwatchValue(). Both have to
// change together, or composeCell() would stop treating reset swatches as empty.
uint32_t ktColorPalette::emptySwatchColor() {
    return 0xFFD8D5D5u;
}

ktColor ktColorPalette::storedValueOf(uint32_t displayColor) {
    ktColor c;
    c.setBytes(
        static_cast<int>(channel(displayColor, 0)), static_cast<int>(channel(displayColor, 8)),
        static_cast<int>(channel(displayColor, 16)), static_cast<int>(channel(displayColor, 24)));
    return c;
}

uint32_t ktColorPalette::displayColorOf(const ktColor& stored) {
    return stored.toRGBA32();
}

// The buffer is borrowed and has to stay valid while render() uses it: width * height words, rows
// packed without padding. Null makes render() update positions only.
void ktColorPalette::setTarget(uint32_t* pixels, int width, int height) {
    target_ = pixels;
    targetWidth_ = width;
    targetHeight_ = height;
}

// The index is not checked here; callers keep it within 0..count() - 1.
void ktColorPalette::setCellColor(int index, uint32_t displayColor) {
    cells_[static_cast<size_t>(index)].color = displayColor;
    *preferences_[static_cast<size_t>(index)] = storedValueOf(displayColor);
}

void ktColorPalette::composeCell(int index, std::vector<uint32_t>& out, int& w, int& h) const {
    const ktColorPaletteCell& c = cells_[static_cast<size_t>(index)];
    const ktColorPalettePicture& mask = pictures_.mask;
    w = mask.empty() ? kCellSize : mask.width;
    h = mask.empty() ? kCellSize : mask.height;
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), c.color);
    // An empty or targeted swatch takes the mask's shape, a filled one is
    // a solid square.
    if (!mask.empty() && (c.highlight == 1 || c.color == emptySwatchColor()))
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = scaled(out[i], maskCoverage(mask.pixels[i]));
    // With an opaque colour the frame shows only where the mask lowered the coverage, so an
    // unmasked square hides it.
    const ktColorPalettePicture& frame =
        c.highlight == 1 ? pictures_.hover : pictures_.columns[index % 4];
    if (frame.empty())
        return;
    for (int y = 0; y < std::min(h, frame.height); ++y)
        for (int x = 0; x < std::min(w, frame.width); ++x) {
            uint32_t& d =
                out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            // The frame goes under the swatch.
            d = over(d, frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.width) +
                                     static_cast<size_t>(x)]);
        }
}

void ktColorPalette::render() {
    // Positions are set before the target check, so hit testing works even with nothing to draw
    // into.
    for (int i = 0; i < count(); ++i) {
        cells_[static_cast<size_t>(i)].x = (i % 4) * kCellSize;
        cells_[static_cast<size_t>(i)].y = height_ - (i / 4) * kCellSize - kPaletteTopBorder;
    }
    if (!target_)
        return;
    std::fill(target_, target_ + static_cast<size_t>(targetWidth_) * targetHeight_,
              kPaletteBackground);
    std::vector<uint32_t> picture;
    for (int i = 0; i < count(); ++i) {
        int w = 0, h = 0;
        composeCell(i, picture, w, h);
        const ktColorPaletteCell& c = cells_[static_cast<size_t>(i)];
        for (int y = 0; y < h; ++y) {
            const int ty = c.y + y;
            if (ty < 0 || ty >= targetHeight_)
                continue;
            for (int x = 0; x < w; ++x) {
                const int tx = c.x + x;
                if (tx < 0 || tx >= targetWidth_)
                    continue;
                uint32_t& d = target_[static_cast<size_t>(ty) * targetWidth_ + tx];
                d = over(picture[static_cast<size_t>(y) * w + x], d);
            }
        }
    }
}

int ktColorPalette::cellAt(int x, int y) const {
    for (int i = 0; i < count(); ++i) {
        const ktColorPaletteCell& c = cells_[static_cast<size_t>(i)];
        // The regions' last column and row are the seams between them.
        if (x >= c.x && x < c.x + kCellSize - 1 && y >= c.y && y < c.y + kCellSize - 1 &&
            x != c.x + 8 && x != c.x + 26)
            return i;
    }
    return -1;
}

int ktColorPalette::dropKind(int x, int y) const {
    const int k = cellAt(x, y);
    if (k < 0)
        return -1;
    // Offset 26 is a seam that cellAt() rejects, so the right band starts at 27.
    const bool rightBand = x - cells_[static_cast<size_t>(k)].x >= 27;
    // The neighbour is the next index, not the next column: cell 3 pairs with cell 4 on the row
    // below.
    if (rightBand && k < count() - 1 && !isEmpty(k) && !isEmpty(k + 1))
        return 2;
    return 0;
}

bool ktColorPalette::highlight(int index) {
    bool changed = false;
    // The loop has no early exit, because the previously lit cell has to be cleared too. An index
    // of -1 matches no cell and clears them all.
    for (int i = 0; i < count(); ++i) {
        const int want = i == index ? 1 : 0;
        changed = changed || cells_[static_cast<size_t>(i)].highlight != want;
        cells_[static_cast<size_t>(i)].highlight = want;
    }
    return changed;
}

bool ktColorPalette::clearHighlight() {
    (void)highlight(-1);
    return true;
}

void ktColorPalette::storePending(int index) {
    if (index < 0 || index >= count())
        return;
    setCellColor(index, pendingColor_);
}

void ktColorPalette::insertPending(int index) {
    if (index < 0 || index >= count() - 1)
        return;
    // Without an empty cell after index, the last cell takes the shift and its colour is lost.
    int e = count() - 1;
    for (int i = index + 1; i < count(); ++i)
        if (isEmpty(i)) {
            e = i;
            break;
        }
    // Runs downward so that each colour is read before it is overwritten. With index 1 and cell 4
    // the first empty one, 3 moves to 4, 2 to 3, and the pending colour lands in 2.
    for (int a = e; a >= index + 2; --a)
        setCellColor(a, cells_[static_cast<size_t>(a - 1)].color);
    setCellColor(index + 1, pendingColor_);
}

void ktColorPalette::onPreferencesReset(int32_t kinds) {
    // Tests a single bit: kinds of 2 or 3 reset the swatches, 1 or 4 leave them alone.
    if (!(kinds & 2))
        return;
    for (int i = 0; i < count(); ++i) {
        *preferences_[static_cast<size_t>(i)] = defaultSwatchValue();
        cells_[static_cast<size_t>(i)].color = displayColorOf(defaultSwatchValue());
    }
}
