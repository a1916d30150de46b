/*
 * Keeps the table of GDI objects and the state of each context, and gives the drawing calls their
 * pixel access. A handle is the address of its object and counts as valid while the table holds
 * it; add puts it there, and DeleteObject or DestroyIcon takes it out. stateOf makes a context's
 * state on first use, SelectObject changes what it refers to, and targetOf turns the context into
 * a Target that fillSpan and the fills above it write to. The tables share one recursive mutex,
 * since functions here call one another with it held.
 */
#include "Components/Platform/GDI/GdiPrivate.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace PlatGdi {

namespace {

// objects owns what it lists, while stock and sysBrushes only repeat handles from it so that a
// second request finds the object made for the first.
struct Table {
    std::recursive_mutex mutex;
    std::unordered_map<HGDIOBJ, Object*> objects;
    std::unordered_map<HDC, DcState*> states;
    std::vector<HGDIOBJ> stock;
    std::unordered_map<int, HGDIOBJ> sysBrushes;
    std::vector<uint32_t> spareScreen; ///< the pixels of the last screen context released
};

Table& table() {
    // Allocated once and never deleted, so it can still be used while static objects are being
    // destroyed at exit.
    static auto* t = new Table;
    return *t;
}

HGDIOBJ makeStock(int index) {
    Object* o = nullptr;
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case DC_BRUSH: {
        static const COLORREF kGrey[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                         RGB(64, 64, 64), RGB(0, 0, 0)};
        auto* b = new Brush;
        // The five plain brushes have the indexes 0 to 4, in the order of kGrey: GRAY_BRUSH is 2
        // and gives 128. DC_BRUSH lies beyond that range and is handled apart.
        b->color = index == DC_BRUSH ? RGB(255, 255, 255) : kGrey[index];
        o = b;
        break;
    }
    case NULL_BRUSH: {
        auto* b = new Brush;
        b->style = BS_NULL;
        o = b;
        break;
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case DC_PEN: {
        auto* p = new Pen;
        p->color = index == WHITE_PEN ? RGB(255, 255, 255) : 0;
        p->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        o = p;
        break;
    }
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        auto* f = new Font;
        // Liberation Sans 8 point at 96 dots per inch: an 11-pixel em.
        f->logFont.lfHeight = -11;
        f->logFont.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
        const char16_t* face = u"MS Shell Dlg";
        std::copy(face, face + platStrLen16(face) + 1, f->logFont.lfFaceName);
        o = f;
        break;
    }
    default:
        return nullptr;
    }
    // Marks the object so that DeleteObject leaves it alone and platGdiLiveObjects does not count
    // it.
    o->stock = true;
    return add(o);
}

} // namespace

// find gives up its own lock on return; holding this one around both the lookup and the use keeps
// another thread from deleting the object in between.
std::recursive_mutex& objectsMutex() {
    return table().mutex;
}

// Takes ownership: from here on the object's address is its handle, and DeleteObject frees it.
HGDIOBJ add(Object* object) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.objects[object] = object;
    return object;
}

// The handle is only looked up, not followed, so a small system-colour value that was never an
// object gives null.
Object* find(HGDIOBJ handle) {
    if (!handle)
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

bool validDc(HDC dc) {
    if (!dc)
        return false;
    Table& t = table();
    {
        std::lock_guard lock(t.mutex);
        if (t.states.count(dc))
            return true;
    }
    // The window lock comes before this table's: asked with it released.
    return platIsWindowDc(dc);
}

// Makes a state for whatever context it is given, so validity has to be settled before the call.
// States are allocated separately, so the reference survives later growth of the map and lasts
// until the context's state is deleted.
DcState& stateOf(HDC dc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    DcState*& s = t.states[dc];
    if (!s) {
        s = new DcState;
        s->current.pen = GetStockObject(BLACK_PEN);
        s->current.brush = GetStockObject(WHITE_BRUSH);
        s->current.font = GetStockObject(SYSTEM_FONT);
    }
    return *s;
}

bool solidColor(HBRUSH brush, COLORREF* color) {
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // A brush handle may be a system colour index plus one: 6 means index 5. This is tested before
    // the table lookup, as such values are not objects.
    if (value >= 1 && value <= 31) {
        *color = GetSysColor(static_cast<int>(value - 1));
        return true;
    }
    Brush* b = findAs<Brush>(brush, Type::Brush);
    if (!b || b->style != BS_SOLID)
        return false;
    *color = b->color;
    return true;
}

bool targetOf(HDC dc, Target* out) {
    if (!dc)
        return false;
    *out = Target{};
    out->dc = dc;
    if (dc->kind == HDC__::Kind::Memory) {
        std::lock_guard lock(objectsMutex());
        Bitmap* b = findAs<Bitmap>(stateOf(dc).current.bitmap, Type::Bitmap);
        // Drawing works on 32-bit bitmaps only. A new memory context holds a monochrome one, so
        // this fails until another is selected.
        if (!b || b->header.biBitCount != 32)
            return false;
        out->width = b->width();
        out->height = b->height();
        out->first = reinterpret_cast<uint32_t*>(b->row(0));
        // Counted in pixels and signed: a stride of 40 bytes gives 10 for top-down rows and -10
        // for bottom-up ones, where the next row down lies earlier in memory.
        out->step = (b->topDown() ? 1 : -1) * static_cast<ptrdiff_t>(b->stride / 4);
        out->clip.push_back(RECT{0, 0, out->width, out->height});
        return true;
    }
    // A window context must pass refreshTarget before its pixel fields are read; a screen context
    // is used as it stands.
    if (dc->kind != HDC__::Kind::Screen && !PlatWin::refreshTarget(dc))
        return false;
    if (!dc->pixels)
        return false;
    out->first = dc->pixels;
    out->step = dc->stride;
    out->width = dc->width;
    out->height = dc->height;
    out->origin = dc->origin;
    out->clip = dc->clip.rects();
    return true;
}

// Memory contexts are left out, as nothing on screen shows them. r is in target coordinates, with
// the origin already added.
void touched(const Target& t, const RECT& r) {
    if (t.dc && t.dc->kind != HDC__::Kind::Memory)
        PlatWin::noteDrawn(t.dc, r);
}

// x1 is exclusive, and y, x0 and x1 are relative to the origin. With origin 10 and a clip from 12
// to 30, a span 0 to 5 becomes 10 to 15 and writes pixels 12 to 14. The span is cut anew for each
// clip rectangle.
void fillSpan(const Target& t, int y, int x0, int x1, uint32_t pixel) {
    int ty = y + t.origin.y;
    for (const RECT& c : t.clip) {
        if (ty < c.top || ty >= c.bottom)
            continue;
        int a = std::max<int>(x0 + t.origin.x, c.left);
        int b = std::min<int>(x1 + t.origin.x, c.right);
        if (a >= b)
            continue;
        uint32_t* row = t.at(0, ty);
        std::fill(row + a, row + b, pixel);
    }
}

void fillColor(const Target& t, const RECT& r, COLORREF color) {
    uint32_t pixel = opaque(color);
    for (int y = r.top; y < r.bottom; ++y)
        fillSpan(t, y, r.left, r.right, pixel);
    touched(t, platRectOffset(r, t.origin.x, t.origin.y));
}

void fillWithBrush(const Target& t, const RECT& r, HBRUSH brush) {
    if (platRectEmpty(r))
        return;
    COLORREF color;
    if (solidColor(brush, &color)) {
        fillColor(t, r, color);
        return;
    }
    Brush* b = findAs<Brush>(brush, Type::Brush);
    if (!b || b->style != BS_PATTERN || b->pattern.empty())
        return;
    // Pattern brushes are aligned to the device origin.
    for (int y = r.top; y < r.bottom; ++y) {
        // The second modulo keeps the index from going negative: for y -1 and height 8 the
        // remainder is -1, which becomes 7.
        int py = ((y % b->patternHeight) + b->patternHeight) % b->patternHeight;
        for (int x = r.left; x < r.right; ++x) {
            int px = ((x % b->patternWidth) + b->patternWidth) % b->patternWidth;
            fillSpan(t, y, x, x + 1, b->pattern[static_cast<size_t>(py) * b->patternWidth + px]);
        }
    }
    touched(t, platRectOffset(r, t.origin.x, t.origin.y));
}

// Returns one pixel as 0xAARRGGBB. colors is read for depths up to 8 bits and masks for 16 and 32;
// alpha is set to opaque except for a 32-bit pixel returned as stored.
uint32_t readPixel(const BITMAPINFOHEADER& h, const RGBQUAD* colors, const DWORD* masks,
                   const unsigned char* row, int x) {
    auto fromTable = [&](unsigned index) {
        const RGBQUAD& q = colors[index];
        return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    };
    auto fromMasks = [&](uint32_t v) {
        uint32_t out = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            DWORD m = masks[c];
            // A missing mask leaves the channel at 0; __builtin_ctz has no defined result for
            // zero.
            if (!m)
                continue;
            int shift = __builtin_ctz(m);
            uint32_t bits = static_cast<uint32_t>(__builtin_popcount(m));
            uint32_t value = (v & m) >> shift;
            uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            // Scales to 0-255 with rounding: five bits holding 16 give (16 * 255 + 15) / 31 = 132.
            uint32_t scaled = max ? (value * 255 + max / 2) / max : 0;
            out |= scaled << (16 - 8 * c);
        }
        return out;
    };
    switch (h.biBitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x 10 is bit 5 of byte 1.
        return fromTable((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
        // An even x takes the high half of the byte: x 2 is the high half of byte 1 and x 3 the
        // low half.
        return fromTable((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
    case 8:
        return fromTable(row[x]);
    case 16:
        return fromMasks(uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8));
    case 24:
        return 0xFF000000u | (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) |
               row[3 * x];
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        // Only a red mask other than the usual one goes through fromMasks; otherwise the value,
        // with its top byte, is returned unchanged.
        if (h.biCompression == BI_BITFIELDS && masks[0] != 0xFF0000)
            return fromMasks(v);
        return v;
    }
    default:
        return 0xFF000000u;
    }
}

} // namespace PlatGdi

using namespace PlatGdi;

bool platSolidBrushColor(HBRUSH brush, COLORREF* color) {
    return PlatGdi::solidColor(brush, color);
}

void platDeleteDcState(HDC__* dc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.states.find(dc);
    if (it == t.states.end())
        return;
    // The screen pixels are saved before the state is deleted, replacing those kept earlier, so
    // that takeSpareScreenPixels can hand them out.
    if (!it->second->screen.empty())
        t.spareScreen.swap(it->second->screen);
    delete it->second;
    t.states.erase(it);
}

std::vector<uint32_t> PlatGdi::takeSpareScreenPixels() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // The buffer changes hands, so a second call gets an empty one until another screen context is
    // released.
    return std::move(t.spareScreen);
}

BOOL DeleteObject(HGDIOBJ object) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(object);
    if (!object || it == t.objects.end())
        return FALSE;
    Object* o = it->second;
    // Stock objects report success but stay, since other contexts may hold the same handle.
    if (o->stock)
        return TRUE;
    // An object selected into a context stays until it is deselected.
    if (o->type == Type::Bitmap && static_cast<Bitmap*>(o)->selectedInto)
        return FALSE;
    t.objects.erase(it);
    delete o;
    return TRUE;
}

int GetObjectW(HGDIOBJ object, int bytes, LPVOID out) {
    std::lock_guard lock(objectsMutex());
    Object* o = find(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto give = [&](const void* data, int size) {
        if (!out)
            return size;
        if (bytes < size)
            return 0;
        std::memcpy(out, data, static_cast<size_t>(size));
        return size;
    };
    switch (o->type) {
    case Type::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        DIBSECTION ds;
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->width();
        ds.dsBm.bmHeight = b->height();
        ds.dsBm.bmWidthBytes = static_cast<LONG>(b->stride);
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = b->header.biBitCount;
        ds.dsBm.bmBits = b->bits;
        ds.dsBmih = b->header;
        std::memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
        // Asked for the size, a bitmap answers with the larger structure. This must come before
        // the test of bytes, which could otherwise pick the short form.
        if (!out)
            return static_cast<int>(sizeof(DIBSECTION));
        if (bytes >= static_cast<int>(sizeof(DIBSECTION)))
            return give(&ds, sizeof ds);
        return give(&ds.dsBm, sizeof ds.dsBm);
    }
    case Type::Pen: {
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp;
        lp.lopnStyle = static_cast<UINT>(p->style);
        lp.lopnWidth.x = p->width;
        lp.lopnColor = p->color;
        return give(&lp, sizeof lp);
    }
    case Type::Brush: {
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb;
        lb.lbStyle = b->style;
        lb.lbColor = b->color;
        return give(&lb, sizeof lb);
    }
    case Type::Font:
        return give(&static_cast<Font*>(o)->logFont, sizeof(LOGFONTW));
    default:
        return 0;
    }
}

size_t platGdiLiveObjects() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    size_t n = 0;
    for (auto& entry : t.objects)
        if (!entry.second->stock)
            ++n;
    return n;
}

HGDIOBJ GetStockObject(int index) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (t.stock.empty())
        t.stock.resize(20, nullptr);
    if (index < 0 || index >= static_cast<int>(t.stock.size()))
        return nullptr;
    // Made on first request, then the same handle is returned each time. An index makeStock does
    // not know keeps its slot null.
    if (!t.stock[static_cast<size_t>(index)])
        t.stock[static_cast<size_t>(index)] = makeStock(index);
    return t.stock[static_cast<size_t>(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index > 30)
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    HGDIOBJ& slot = t.sysBrushes[index];
    if (!slot) {
        auto* b = new Brush;
        b->color = GetSysColor(index);
        // The brush is cached and shared, so a caller's DeleteObject must not free it.
        b->stock = true;
        slot = add(b);
    }
    return static_cast<HBRUSH>(slot);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto* p = new Pen;
    p->style = style;
    p->width = std::max(width, 1);
    p->color = color & 0xFFFFFF;
    return static_cast<HPEN>(add(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new Brush;
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(add(b));
}

// The brush keeps its own copy of the pixels, row by row in the order fillWithBrush indexes them,
// so the bitmap can be deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    std::lock_guard lock(objectsMutex());
    Bitmap* src = findAs<Bitmap>(bitmap, Type::Bitmap);
    if (!src || src->width() <= 0 || src->height() <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = new Brush;
    b->style = BS_PATTERN;
    b->patternWidth = src->width();
    b->patternHeight = src->height();
    for (int y = 0; y < src->height(); ++y)
        for (int x = 0; x < src->width(); ++x)
            b->pattern.push_back(
                readPixel(src->header, src->colors.data(), src->masks, src->row(y), x) |
                0xFF000000u);
    return static_cast<HBRUSH>(add(b));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* f = new Font;
    f->logFont = *font;
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(add(f));
}

HDC CreateCompatibleDC(HDC) {
    auto* dc = new HDC__;
    dc->kind = HDC__::Kind::Memory;
    DcState& s = stateOf(dc);
    // A new memory context holds a one-pixel monochrome bitmap.
    static HBITMAP stockBitmap = [] {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[2];
        } mono{};
        mono.header.biSize = 40;
        mono.header.biWidth = 1;
        mono.header.biHeight = 1;
        mono.header.biPlanes = 1;
        mono.header.biBitCount = 1;
        mono.colors[1] = RGBQUAD{255, 255, 255, 0};
        HBITMAP b = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&mono),
                                     DIB_RGB_COLORS, nullptr, nullptr, 0);
        if (Object* o = find(b))
            o->stock = true;
        return b;
    }();
    // Set directly and not through SelectObject, which would claim the shared bitmap for one
    // context and refuse it to the next.
    s.current.bitmap = stockBitmap;
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (platIsPrinterDc(dc)) {
        platDeletePrinterDc(dc);
        return TRUE;
    }
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.states.find(dc);
    if (!dc || dc->kind != HDC__::Kind::Memory || it == t.states.end())
        return FALSE;
    // Gives the bitmap back, so that it can be deleted or selected into another context.
    if (Bitmap* b = findAs<Bitmap>(it->second->current.bitmap, Type::Bitmap))
        if (b->selectedInto == dc)
            b->selectedInto = nullptr;
    delete it->second;
    t.states.erase(it);
    delete dc;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = std::max(width, 1);
    // A negative height asks for top-down rows. Sizes of 0 or less become 1, so the bitmap is at
    // least one pixel.
    info.bmiHeader.biHeight = -std::max(height, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!validDc(dc))
        return nullptr;
    std::lock_guard lock(objectsMutex());
    Object* o = find(object);
    uintptr_t value = reinterpret_cast<uintptr_t>(object);
    State& s = stateOf(dc).current;
    if (!o && value >= 1 && value <= 31) {
        // A system-colour value used as a brush.
        HGDIOBJ old = s.brush;
        s.brush = GetSysColorBrush(static_cast<int>(value - 1));
        return old;
    }
    if (!o)
        return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->type) {
    case Type::Pen:
        old = s.pen;
        s.pen = object;
        break;
    case Type::Brush:
        old = s.brush;
        s.brush = object;
        break;
    case Type::Font:
        old = s.font;
        s.font = object;
        break;
    case Type::Bitmap: {
        if (dc->kind != HDC__::Kind::Memory)
            return nullptr;
        auto* b = static_cast<Bitmap*>(o);
        // A bitmap belongs to one context at a time; selecting it again into the same one is
        // allowed.
        if (b->selectedInto && b->selectedInto != dc)
            return nullptr;
        old = s.bitmap;
        // The old bitmap is released before the new one is claimed. When both are the same object,
        // the other order would leave it marked as free.
        if (Bitmap* ob = findAs<Bitmap>(old, Type::Bitmap))
            ob->selectedInto = nullptr;
        b->selectedInto = dc;
        s.bitmap = object;
        break;
    }
    default:
        return nullptr;
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!validDc(dc))
        return nullptr;
    State& s = stateOf(dc).current;
    switch (type) {
    case 1:
        return s.pen; // OBJ_PEN
    case 2:
        return s.brush; // OBJ_BRUSH
    case 6:
        return s.font; // OBJ_FONT
    case 7:
        return s.bitmap; // OBJ_BITMAP
    default:
        return nullptr;
    }
}

int GetDeviceCaps(HDC dc, int index) {
    if (platIsPrinterDc(dc))
        return platPrinterDeviceCaps(dc, index);
    switch (index) {
    case HORZRES:
    case VERTRES: {
        Target t;
        // A memory context reports its bitmap's size; when it has no 32-bit bitmap the screen size
        // is used.
        if (dc && dc->kind == HDC__::Kind::Memory && targetOf(dc, &t))
            return index == HORZRES ? t.width : t.height;
        return GetSystemMetrics(index == HORZRES ? SM_CXSCREEN : SM_CYSCREEN);
    }
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case RASTERCAPS:
        return 0x7E99; // no RC_PALETTE
    case SHADEBLENDCAPS:
        return 0x3;
    default:
        return 0;
    }
}

// Returns the new depth, so the first save gives 1, the number RestoreDC takes back. The copy
// includes the path and position along with the selected objects.
int SaveDC(HDC dc) {
    if (!validDc(dc))
        return 0;
    DcState& s = stateOf(dc);
    s.saved.push_back(s.current);
    return static_cast<int>(s.saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
    if (!validDc(dc))
        return FALSE;
    DcState& s = stateOf(dc);
    int count = static_cast<int>(s.saved.size());
    // Positive numbers count from the first save, negative ones from the latest: with three saved,
    // 1 gives index 0 and -1 gives index 2. A value of 0 becomes -1 and is refused.
    int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count)
        return FALSE;
    HGDIOBJ bitmap = s.current.bitmap;
    s.current = s.saved[static_cast<size_t>(index)];
    s.saved.resize(static_cast<size_t>(index));
    if (bitmap != s.current.bitmap && dc->kind == HDC__::Kind::Memory) {
        HGDIOBJ wanted = s.current.bitmap;
        // The present bitmap is put back so that SelectObject sees it as the old one and moves the
        // selectedInto marks; copying the handle alone would leave them on the wrong bitmap.
        s.current.bitmap = bitmap;
        SelectObject(dc, wanted);
    }
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!validDc(dc))
        return CLR_INVALID;
    State& s = stateOf(dc).current;
    COLORREF old = s.textColor;
    s.textColor = color;
    return old;
}

COLORREF GetTextColor(HDC dc) {
    return validDc(dc) ? stateOf(dc).current.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!validDc(dc))
        return CLR_INVALID;
    State& s = stateOf(dc).current;
    COLORREF old = s.bkColor;
    s.bkColor = color;
    return old;
}

int SetBkMode(HDC dc, int mode) {
    if (!validDc(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    State& s = stateOf(dc).current;
    int old = s.bkMode;
    s.bkMode = mode;
    return old;
}

int SetPolyFillMode(HDC dc, int mode) {
    if (!validDc(dc) || (mode != ALTERNATE && mode != WINDING))
        return 0;
    State& s = stateOf(dc).current;
    int old = s.polyFillMode;
    // The mode is read when a shape is filled, so it can still be set after a path has been
    // recorded.
    s.polyFillMode = mode;
    return old;
}

int SetStretchBltMode(HDC dc, int mode) {
    if (!validDc(dc) || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    State& s = stateOf(dc).current;
    int old = s.stretchMode;
    s.stretchMode = mode;
    return old;
}

UINT SetTextAlign(HDC dc, UINT align) {
    if (!validDc(dc))
        return 0xFFFFFFFFu;
    State& s = stateOf(dc).current;
    UINT old = s.textAlign;
    s.textAlign = align;
    return old;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    if (!validDc(dc))
        return FALSE;
    State& s = stateOf(dc).current;
    if (previous)
        *previous = s.position;
    s.position = POINT{x, y};
    // Starts a new open figure even when the last was not closed. Without a following line it
    // holds one point, which fills skip.
    if (s.inPath)
        s.path.push_back(Figure{{{double(x), double(y)}}, false});
    return TRUE;
}

HPALETTE CreateHalftonePalette(HDC) {
    return static_cast<HPALETTE>(add(new Palette));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    return validDc(dc) && find(palette) ? palette : nullptr;
}

UINT RealizePalette(HDC dc) {
    return validDc(dc) ? 0 : 0xFFFFFFFFu;
}

HICON CreateIconIndirect(ICONINFO* info) {
    if (!info || !info->hbmColor || !findAs<Bitmap>(info->hbmColor, Type::Bitmap)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Copies a bitmap into top-down 32-bit rows, so the icon does not depend on the caller's
    // bitmaps. Such rows have no padding, which is why bits can be indexed by y * width + x.
    auto copy = [](HBITMAP source) -> HBITMAP {
        std::lock_guard lock(objectsMutex());
        Bitmap* b = findAs<Bitmap>(source, Type::Bitmap);
        if (!b)
            return nullptr;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = 40;
        bi.bmiHeader.biWidth = b->width();
        bi.bmiHeader.biHeight = -b->height();
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!out)
            return nullptr;
        for (int y = 0; y < b->height(); ++y)
            for (int x = 0; x < b->width(); ++x) {
                // 32-bit pixels are taken as they are, keeping the alpha byte that readPixel can
                // replace.
                uint32_t v = b->header.biBitCount == 32
                                 ? reinterpret_cast<const uint32_t*>(b->row(y))[x]
                                 : readPixel(b->header, b->colors.data(), b->masks, b->row(y), x);
                static_cast<uint32_t*>(bits)[static_cast<size_t>(y) * b->width() + x] = v;
            }
        return out;
    };
    auto* icon = new Icon;
    icon->info = *info;
    icon->color = copy(info->hbmColor);
    icon->mask = info->hbmMask ? copy(info->hbmMask) : nullptr;
    icon->info.hbmColor = icon->color;
    icon->info.hbmMask = icon->mask;
    return reinterpret_cast<HICON>(add(icon));
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    std::lock_guard lock(objectsMutex());
    Icon* i = findAs<Icon>(icon, Type::Icon);
    if (!i || !info)
        return FALSE;
    // The caller owns copies of the bitmaps, as it must delete them.
    ICONINFO out = i->info;
    auto duplicate = [](HBITMAP b) -> HBITMAP {
        if (!b)
            return nullptr;
        ICONINFO tmp;
        tmp.hbmColor = b;
        // A temporary icon does the copying.
        HICON holder = CreateIconIndirect(&tmp);
        Icon* h = findAs<Icon>(holder, Type::Icon);
        HBITMAP copy = h->color;
        // Detached first, so that the copy outlives the holder and belongs to the caller.
        h->color = nullptr;
        DeleteObject(holder);
        return copy;
    };
    out.hbmColor = duplicate(i->color);
    out.hbmMask = duplicate(i->mask);
    *info = out;
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    // The icon leaves the table in one look; its object stays allocated
    // (so no new object takes its handle) until the display has forgotten
    // what it built for a cursor made from it.
    Icon* detached = nullptr;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto it = icon ? t.objects.find(icon) : t.objects.end();
        // Lookup and removal share one lock, so of two calls for the same icon one gets FALSE.
        if (it == t.objects.end() || it->second->type != Type::Icon)
            return FALSE;
        detached = static_cast<Icon*>(it->second);
        t.objects.erase(it);
    }
    platForgetCursor(reinterpret_cast<HCURSOR>(icon));
    if (detached->color)
        DeleteObject(detached->color);
    if (detached->mask)
        DeleteObject(detached->mask);
    delete detached;
    return TRUE;
}

// Gives the icon as top-down ARGB rows. The hot spot is the middle for an icon, 16 for a width of
// 32, and for a cursor the stored point, held to the last column and row.
bool platIconPixels(HICON icon, std::vector<uint32_t>* argb, int* width, int* height, int* hotX,
                    int* hotY) {
    std::lock_guard lock(objectsMutex());
    Icon* i = findAs<Icon>(icon, Type::Icon);
    Bitmap* color = i ? findAs<Bitmap>(i->color, Type::Bitmap) : nullptr;
    if (!color || color->width() <= 0 || color->height() <= 0)
        return false;
    Bitmap* mask = i->mask ? findAs<Bitmap>(i->mask, Type::Bitmap) : nullptr;
    const int w = color->width(), h = color->height();
    argb->assign(size_t(w) * size_t(h), 0);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = reinterpret_cast<const uint32_t*>(color->row(y))[x];
            (*argb)[size_t(y) * size_t(w) + size_t(x)] = v;
            // One pixel with alpha is enough to make the whole image count as having it, so this
            // pass must finish before the next one decides.
            anyAlpha = anyAlpha || (v >> 24) != 0;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = (*argb)[size_t(y) * size_t(w) + size_t(x)];
            if (anyAlpha)
                continue; // premultiplied alpha as drawn
            // Without alpha the mask decides: its set (white) pixels are
            // transparent, as in a cursor's AND mask.
            bool transparent = false;
            // Pixels beyond the edge of a smaller mask count as opaque.
            if (mask && y < mask->height() && x < mask->width())
                transparent =
                    (readPixel(mask->header, mask->colors.data(), mask->masks, mask->row(y), x) &
                     0xFFFFFF) != 0;
            // An opaque 0x00112233 becomes 0xFF112233, while a transparent pixel loses its colour
            // too.
            p = transparent ? 0 : (p | 0xFF000000u);
        }
    *width = w;
    *height = h;
    *hotX = i->info.fIcon ? w / 2 : std::min<int>(int(i->info.xHotspot), w - 1);
    *hotY = i->info.fIcon ? h / 2 : std::min<int>(int(i->info.yHotspot), h - 1);
    return true;
}
