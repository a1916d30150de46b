// Fonts and text of the drawing surface. Families, faces and design
// metrics come from the GDI module's fontconfig set-up, so both see the
// same fonts; pango breaks and shapes the lines, which are then placed one
// line spacing apart (the design line spacing, not pango's) and drawn
// through cairo in the world transform.
#include "Components/Platform/Imaging/Gdiplus.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include <pango/pangocairo.h>

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GDI/GdiPrivate.h"
#include "Components/Platform/GDI/GdiTextPrivate.h"
#include "Components/Platform/Imaging/GdiplusDrawingPrivate.h"
#include "Components/Platform/Imaging/GdiplusPrivate.h"

namespace Gdiplus {

namespace {

constexpr INT kNameChars = 32; // a family name and its terminator

bool boldOf(INT style) {
    return (style & FontStyleBold) != 0;
}
bool italicOf(INT style) {
    return (style & FontStyleItalic) != 0;
}

// A style the family has, or can make from a lighter face by making it
// bolder or slanting it.
bool styleAvailable(const std::string& family, INT style) {
    // A face serves when it is no bolder and no more slanted than asked. A family with a regular
    // face therefore has every style, while one with only a bold face fails for a regular request.
    // Underline and strikeout play no part. The caller holds the font mutex.
    for (const PlatGdi::FontFace& f : PlatGdi::fontFaces(family))
        if ((!f.bold || boldOf(style)) && (!f.italic || italicOf(style)))
            return true;
    // A family with no faces ends up here too.
    return false;
}

// Takes the font mutex itself, so it is for callers that do not hold it. layOut runs under the
// lock taken by Graphics::text and asks PlatGdi::fontDesign directly.
PlatGdi::FontDesign designOf(const std::string& family, INT style) {
    std::lock_guard lock(PlatGdi::fontMutex());
    return PlatGdi::fontDesign(family, boldOf(style), italicOf(style));
}

// The four characters are ASCII, so a match on one UTF-8 byte cannot be a piece of a longer
// character, and layOut may step back through the text byte by byte.
bool isTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Text laid out for measuring and drawing: pango's lines, each with its
/// left end and baseline in user space and its width.
struct TextLayout {
    struct Line {
        // Borrowed from the layout, which must stay alive and unchanged as long as the line is
        // used.
        PangoLayoutLine* line = nullptr;
        double x = 0;
        double baseline = 0;
        double width = 0;
    };
    // Both references are owned here and given back by the destructor; they stay null when the
    // text is empty and layOut is not called.
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    std::vector<Line> lines;
    RectF bounds;
    double em = 0;
    // Counted in UTF-16 units, so a character outside the basic plane adds two.
    INT codepoints = 0;

    TextLayout() = default;
    // A copy would release the same pango objects a second time.
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;
    ~TextLayout() {
        if (layout)
            g_object_unref(layout);
        if (context)
            g_object_unref(context);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Families

FontFamily::FontFamily(const WCHAR* name, const FontCollection*) {
    if (!name) {
        last_ = InvalidParameter;
        return;
    }
    std::lock_guard lock(PlatGdi::fontMutex());
    family_ = PlatGdi::exactFontFamily(name);
    // An empty family_ is the lasting mark of a family that was not found; the methods below test
    // it rather than last_, which reading clears.
    if (family_.empty())
        last_ = FontFamilyNotFound;
}

// Reading the status resets it to Ok, so an error is reported once. The family itself remains
// found or not found.
Status FontFamily::GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
}

Status FontFamily::GetFamilyName(WCHAR* name, WORD) const {
    if (!name)
        return last_ = InvalidParameter;
    // Cleared before the family is tested, so a caller that ignores FontFamilyNotFound still reads
    // a terminated, empty string.
    name[0] = 0;
    if (family_.empty())
        return last_ = FontFamilyNotFound;
    const std::u16string wide = platToUtf16(family_);
    // The caller's buffer must have room for 32 units: a name of 40 is cut to 31, with the
    // terminator at index 31.
    const size_t n = std::min(wide.size(), size_t(kNameChars - 1));
    std::copy(wide.begin(), wide.begin() + ptrdiff_t(n), name);
    name[n] = 0;
    return Ok;
}

BOOL FontFamily::IsStyleAvailable(INT style) const {
    if (family_.empty())
        return FALSE;
    // styleAvailable does not lock, so the mutex is taken here.
    std::lock_guard lock(PlatGdi::fontMutex());
    return styleAvailable(family_, style) ? TRUE : FALSE;
}

UINT16 FontFamily::GetEmHeight(INT style) const {
    // In design units, the scale in which ascent, descent and line spacing are given; 0 for a
    // family that was not found.
    return family_.empty() ? 0 : UINT16(designOf(family_, style).upem);
}

UINT16 FontFamily::GetCellAscent(INT style) const {
    return family_.empty() ? 0 : UINT16(designOf(family_, style).winAscent);
}

UINT16 FontFamily::GetCellDescent(INT style) const {
    return family_.empty() ? 0 : UINT16(designOf(family_, style).winDescent);
}

UINT16 FontFamily::GetLineSpacing(INT style) const {
    if (family_.empty())
        return 0;
    // With ascent 1854, descent 434 and gap 67 the spacing is 2355 design units. Font::GetHeight
    // and layOut add up the same three figures, so they must change together.
    const PlatGdi::FontDesign d = designOf(family_, style);
    return UINT16(d.winAscent + d.winDescent + d.lineGap);
}

INT FontCollection::GetFamilyCount() const {
    std::lock_guard lock(PlatGdi::fontMutex());
    return INT(PlatGdi::fontFamilies().size());
}

Status FontCollection::GetFamilies(INT numSought, FontFamily* families, INT* numFound) const {
    if (!families || !numFound || numSought <= 0)
        return InvalidParameter;
    std::lock_guard lock(PlatGdi::fontMutex());
    const std::vector<std::string> all = PlatGdi::fontFamilies();
    // Only the first n entries of the caller's array are written, and numFound tells that n, not
    // how many families exist; GetFamilyCount gives the total.
    const INT n = std::min(numSought, INT(all.size()));
    for (INT i = 0; i < n; ++i) {
        // The names come straight from the list, so they are stored without another look-up.
        families[i].family_ = all[size_t(i)];
        families[i].last_ = Ok;
    }
    *numFound = n;
    return Ok;
}

// ---------------------------------------------------------------------------
// Fonts

void Font::init(const std::string& family, REAL size, INT style, Unit unit) {
    // The values are kept even when they turn out invalid. status_ holds the lasting verdict,
    // last_ the copy that GetLastStatus clears. The first failing test decides: family, then size
    // and unit, then style. Callers hold the font mutex, which styleAvailable needs.
    family_ = family;
    size_ = size;
    style_ = style;
    unit_ = unit;
    if (family.empty())
        status_ = FontFamilyNotFound;
    else if (!(size > 0) || !std::isfinite(size) || unit < UnitWorld || unit > UnitMillimeter ||
             unit == UnitDisplay)
        status_ = InvalidParameter;
    else if (!styleAvailable(family, style))
        status_ = FontStyleNotFound;
    else
        status_ = Ok;
    last_ = status_;
}

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) {
    std::lock_guard lock(PlatGdi::fontMutex());
    // A null family goes through init as an empty name, which reports FontFamilyNotFound; the
    // lines after it turn that into InvalidParameter.
    init(family ? family->family_ : std::string(), emSize, style, unit);
    if (!family)
        last_ = status_ = InvalidParameter;
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection*) {
    std::lock_guard lock(PlatGdi::fontMutex());
    // The name must match a family exactly as exactFontFamily sees it; an unmatched name comes
    // back empty and init reports it as not found.
    init(familyName ? PlatGdi::exactFontFamily(familyName) : std::string(), emSize, style, unit);
    if (!familyName)
        last_ = status_ = InvalidParameter;
}

Font::Font(HDC dc, const LOGFONTW* logFont) {
    if (!logFont) {
        last_ = status_ = InvalidParameter;
        return;
    }
    (void)dc;
    std::lock_guard lock(PlatGdi::fontMutex());
    // The realized face, not the request, supplies the family, the style bits and the size. That
    // size is already in pixels, hence UnitPixel below.
    PlatGdi::RealizedFont realized;
    PlatGdi::realizeLogFont(*logFont, &realized);
    const INT style = (realized.bold ? FontStyleBold : 0) |
                      (realized.italic ? FontStyleItalic : 0) |
                      (realized.underline ? FontStyleUnderline : 0) |
                      (realized.strikeOut ? FontStyleStrikeout : 0);
    // GDI takes whatever face is nearest: so does a font made from it.
    init(realized.family, REAL(realized.emPixels), style, UnitPixel);
    // Only the missing style is waived; an empty family or an unusable size still makes the font
    // fail.
    if (status_ == FontStyleNotFound)
        last_ = status_ = Ok;
}

namespace {

// The LOGFONTW of a GDI font, or of the context's selected font.
bool logFontOf(HDC dc, HFONT font, LOGFONTW* out) {
    // The context is checked before the object lock: the check may take the
    // window lock, which comes first.
    if (!font && (!dc || !PlatGdi::validDc(dc)))
        return false;
    // Held from the look-up until logFont has been copied, so the caller gets a value of its own
    // and never the object.
    std::lock_guard lock(PlatGdi::objectsMutex());
    // An explicit font wins; the context is consulted only when font is null.
    HGDIOBJ handle = font;
    if (!handle)
        handle = PlatGdi::stateOf(dc).current.font;
    // Null when the handle does not name a font object, which the caller sees as a failure.
    const auto* f = PlatGdi::findAs<PlatGdi::Font>(handle, PlatGdi::Type::Font);
    if (!f)
        return false;
    *out = f->logFont;
    return true;
}

} // namespace

Font::Font(HDC dc) {
    LOGFONTW lf;
    // logFontOf has released the object lock by the time it returns, so the constructor used below
    // takes the font lock without holding the other.
    if (!logFontOf(dc, nullptr, &lf)) {
        last_ = status_ = InvalidParameter;
        return;
    }
    *this = Font(dc, &lf);
}

Font::Font(HDC dc, HFONT font) {
    LOGFONTW lf;
    // A null font is refused here because logFontOf would otherwise quietly use the context's
    // selected font.
    if (!font || !logFontOf(dc, font, &lf)) {
        last_ = status_ = InvalidParameter;
        return;
    }
    *this = Font(dc, &lf);
}

Status Font::GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
}

Status Font::GetFamily(FontFamily* family) const {
    if (!family)
        return last_ = InvalidParameter;
    // A font that failed over its size or style still names its family; only a family that was not
    // found gives an empty one.
    family->family_ = status_ == FontFamilyNotFound ? std::string() : family_;
    // The returned family starts with a clear status even when it is empty; the failure is
    // reported by the return value and this font's last_.
    family->last_ = Ok;
    return family->family_.empty() ? last_ = FontFamilyNotFound : Ok;
}

double Font::emPixels(double dpi) const {
    // Physical units go through inches: 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels, and 300
    // document units or 25.4 millimetres are 96. Pixel and world sizes pass unchanged, whatever
    // the dpi.
    switch (unit_) {
    case UnitPoint:
        return size_ * dpi / 72.0;
    case UnitInch:
        return size_ * dpi;
    case UnitDocument:
        return size_ * dpi / 300.0;
    case UnitMillimeter:
        return size_ * dpi / 25.4;
    default:
        return size_;
    }
}

REAL Font::GetHeight(REAL dpi) const {
    if (!IsAvailable())
        return 0;
    const PlatGdi::FontDesign d = designOf(family_, style_);
    // A 16 pixel em with a spacing of 2355 in 2048 units per em gives about 18.4 pixels.
    return REAL(emPixels(dpi) * (d.winAscent + d.winDescent + d.lineGap) / d.upem);
}

REAL Font::GetHeight(const Graphics* graphics) const {
    // Without a surface, 96 dpi is assumed.
    return GetHeight(graphics ? graphics->GetDpiY() : 96.0f);
}

// ---------------------------------------------------------------------------
// String formats

StringFormat::StringFormat(INT formatFlags, WORD) : flags_(formatFlags) {}

const StringFormat* StringFormat::GenericDefault() {
    // One shared object for the life of the program, which callers must not delete. Graphics::text
    // falls back on it when no format is given.
    static const StringFormat format;
    return &format;
}

const StringFormat* StringFormat::GenericTypographic() {
    static const StringFormat format = [] {
        StringFormat f(StringFormatFlagsNoClip | StringFormatFlagsLineLimit |
                       StringFormatFlagsNoFitBlackBox);
        f.trimming_ = StringTrimmingNone;
        // Makes layOut drop the free space of a sixth of an em that it otherwise leaves at both
        // ends of a line.
        f.typographic_ = true;
        return f;
    }();
    return &format;
}

Status StringFormat::SetAlignment(StringAlignment align) {
    // The range test relies on near, centre and far being consecutive values; a refused value
    // leaves the earlier setting in place.
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return InvalidParameter;
    alignment_ = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return InvalidParameter;
    lineAlignment_ = align;
    return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming) {
    if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath)
        return InvalidParameter;
    trimming_ = trimming;
    return Ok;
}

Status StringFormat::SetFormatFlags(INT flags) {
    // Taken as they are, without a check; this replaces the whole set, so flags to be kept must be
    // passed again.
    flags_ = flags;
    return Ok;
}

// ---------------------------------------------------------------------------
// Strings

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
    // Must be caught here: to text() a null brush means measure only, so the call would succeed
    // without drawing.
    if (!brush)
        return fail(InvalidParameter);
    return text(string, length, font, layout, false, format, brush, nullptr, nullptr, nullptr);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
    if (!brush)
        return fail(InvalidParameter);
    // The point travels as an empty rectangle with the point flag set, which turns off wrapping,
    // trimming and clipping.
    return text(string, length, font, RectF(origin.X, origin.Y, 0, 0), true, format, brush, nullptr,
                nullptr, nullptr);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
    return DrawString(string, length, font, origin, nullptr, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font,
                               const RectF& layout, const StringFormat* format, RectF* bounds,
                               INT* codepointsFitted, INT* linesFilled) const {
    if (!bounds)
        return fail(InvalidParameter);
    // The null brush makes this a measurement. It shares its layout with DrawString, so measured
    // and drawn text agree.
    return text(string, length, font, layout, false, format, nullptr, bounds, codepointsFitted,
                linesFilled);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font,
                               const RectF& layout, RectF* bounds) const {
    return MeasureString(string, length, font, layout, nullptr, bounds);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font,
                               const PointF& origin, const StringFormat* format,
                               RectF* bounds) const {
    if (!bounds)
        return fail(InvalidParameter);
    return text(string, length, font, RectF(origin.X, origin.Y, 0, 0), true, format, nullptr,
                bounds, nullptr, nullptr);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font,
                               const PointF& origin, RectF* bounds) const {
    return MeasureString(string, length, font, origin, nullptr, bounds);
}

namespace {

// Lays the text out as DrawString places it. `point`: at the layout's
// origin, unwrapped; otherwise in the layout rectangle.
void layOut(const std::string& utf8, const std::string& family, INT style, double em,
            const RectF& box, bool point, INT flags, StringTrimming trimming, StringAlignment align,
            StringAlignment lineAlign, bool typographic, TextRenderingHint hint, TextLayout* out) {
    // The caller holds the font mutex and passes a fresh `out`, since its references are
    // overwritten and lines are appended.
    const PlatGdi::FontDesign d = PlatGdi::fontDesign(family, boldOf(style), italicOf(style));
    const double ascent = d.winAscent * em / d.upem;
    const double spacing = (d.winAscent + d.winDescent + d.lineGap) * em / d.upem;
    // A 24 pixel em leaves 4 pixels free at each end of a line.
    const double pad = typographic ? 0.0 : em / 6.0;
    out->em = em;

    out->context = pango_font_map_create_context(PlatGdi::fontMap());
    // Grid-fitted hints place glyphs on whole pixels; the others keep the
    // advances of the design, so text scales evenly with its size.
    const bool aliased = hint == TextRenderingHintSingleBitPerPixel ||
                         hint == TextRenderingHintSingleBitPerPixelGridFit;
    const bool gridFit = hint == TextRenderingHintSystemDefault ||
                         hint == TextRenderingHintSingleBitPerPixelGridFit ||
                         hint == TextRenderingHintAntiAliasGridFit ||
                         hint == TextRenderingHintClearTypeGridFit;
    pango_context_set_round_glyph_positions(out->context, gridFit ? TRUE : FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options,
                                     aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    // Hinting is off for outlines and metrics alike, so that glyph shapes are not altered to suit
    // the pixel grid; whole-pixel placement is left to the rounding set above.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(out->context, options);
    cairo_font_options_destroy(options);

    out->layout = pango_layout_new(out->context);
    PangoLayout* pl = out->layout;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_weight(description,
                                      boldOf(style) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description,
                                     italicOf(style) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // The absolute size bypasses pango's own resolution, because em is already in pixels: 16
    // becomes 16384 pango units.
    pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
    pango_layout_set_font_description(pl, description);
    // The layout keeps its own copy of the description; the attribute list below is likewise
    // released once the layout holds its reference.
    pango_font_description_free(description);
    if (style & (FontStyleUnderline | FontStyleStrikeout)) {
        PangoAttrList* attributes = pango_attr_list_new();
        if (style & FontStyleUnderline)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (style & FontStyleStrikeout)
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(pl, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(pl, utf8.data(), int(utf8.size()));

    // Wrapping and trimming within the rectangle's width, less the free
    // space at both ends of the lines.
    const double room = box.Width - 2 * pad;
    // In a 100 wide box with a 24 pixel em the lines get 92. A box no wider than its two pads
    // counts as unbounded, so its text neither wraps nor gets an ellipsis.
    const bool bounded = !point && box.Width > 0 && room > 0;
    const bool wrap = bounded && !(flags & StringFormatFlagsNoWrap);
    // The three ellipsis kinds are treated alike, with the cut at the end of the line. Character
    // and word trimming without an ellipsis have no effect on the layout here.
    const bool ellipsis = bounded && (trimming == StringTrimmingEllipsisCharacter ||
                                      trimming == StringTrimmingEllipsisWord ||
                                      trimming == StringTrimmingEllipsisPath);
    // Capped before the conversion, since a very wide box times PANGO_SCALE would not fit an int.
    if (wrap || ellipsis)
        pango_layout_set_width(pl, int(std::min(room * PANGO_SCALE, double(INT_MAX / 2))));
    // Breaks between words, and inside a word only when it is too wide for a line of its own.
    if (wrap)
        pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
    if (ellipsis) {
        pango_layout_set_ellipsize(pl, PANGO_ELLIPSIZE_END);
        if (wrap) {
            // As many whole lines as the rectangle's height holds, the last
            // of them ending in an ellipsis when text is left over.
            int pangoLine = 0;
            {
                const PlatGdi::FontCacheFill filling;
                if (pango_layout_get_line_count(pl) > 0) {
                    PangoRectangle logical;
                    pango_layout_line_get_extents(pango_layout_get_line_readonly(pl, 0), nullptr,
                                                  &logical);
                    pangoLine = logical.height;
                }
            }
            if (box.Height > 0 && pangoLine > 0) {
                // A height of 50 with a spacing of 20 holds 2 lines, and at least one line is
                // kept. The small addend keeps a box of exactly three lines from falling to two
                // through rounding.
                const int fit = std::max(1, int(std::floor(box.Height / spacing + 1e-6)));
                // Pango counts in its own line height, not in the spacing used here, so the limit
                // is rebuilt from it. The extra half line absorbs rounding without admitting
                // another line: 2 lines of 20480 give 51200.
                pango_layout_set_height(pl, fit * pangoLine + pangoLine / 2);
            } else {
                // No usable height: the text may wrap onto as many lines as it needs.
                pango_layout_set_height(pl, INT_MAX);
            }
        }
    }

    const int count = PlatGdi::fillingFontCaches([&] { return pango_layout_get_line_count(pl); });
    const bool ellipsized =
        PlatGdi::fillingFontCaches([&] { return pango_layout_is_ellipsized(pl); });
    const double total = count * spacing;
    double top;
    // Without a height, Y is the line the text is aligned to. With one, two lines of 20 in a box
    // of 100 start at Y, Y + 30 or Y + 60. Text taller than the box reaches above it when centred
    // or far aligned.
    if (point || box.Height <= 0)
        top = lineAlign == StringAlignmentNear     ? box.Y
              : lineAlign == StringAlignmentCenter ? box.Y - total / 2
                                                   : box.Y - total;
    else
        top = lineAlign == StringAlignmentNear     ? box.Y
              : lineAlign == StringAlignmentCenter ? box.Y + (box.Height - total) / 2
                                                   : box.Y + box.Height - total;
    // Start values that the first line always replaces; with no lines they are reset after the
    // loop.
    double left = INFINITY, right = -INFINITY;
    int lastByte = 0;
    for (int i = 0; i < count; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(pl, i);
        PangoRectangle logical;
        PlatGdi::fillingFontCaches([&] { pango_layout_line_get_extents(line, nullptr, &logical); });
        double width = double(logical.width) / PANGO_SCALE;
        // Trailing spaces take no room unless asked for.
        if (!(flags & StringFormatFlagsMeasureTrailingSpaces) && !ellipsized) {
            // Indices are bytes into utf8. For "ab" and two spaces, end goes from 4 back to 2, and
            // the position of byte 2 becomes the width. Ellipsized text is left out, as the hidden
            // part belongs to the line's range and its end is not what is seen.
            int end = line->start_index + line->length;
            while (end > line->start_index && isTrailingSpace(utf8[size_t(end - 1)]))
                --end;
            if (end == line->start_index) {
                // A line of spaces has no width but still takes up its height.
                width = 0;
            } else if (end < line->start_index + line->length) {
                int x = 0;
                PlatGdi::fillingFontCaches(
                    [&] { pango_layout_line_index_to_x(line, end, FALSE, &x); });
                width = double(x) / PANGO_SCALE;
            }
        }
        double x;
        // With box 0 to 100, width 40 and pad 4, x is 4, 30 or 56. Centring ignores the pad
        // because it is equal on both sides.
        if (point || box.Width <= 0)
            x = align == StringAlignmentNear     ? box.X + pad
                : align == StringAlignmentCenter ? box.X - width / 2
                                                 : box.X - pad - width;
        else
            x = align == StringAlignmentNear     ? box.X + pad
                : align == StringAlignmentCenter ? box.X + (box.Width - width) / 2
                                                 : box.X + box.Width - pad - width;
        out->lines.push_back(TextLayout::Line{line, x, top + ascent + i * spacing, width});
        // The bounds include the pads, so near-aligned text starts exactly at the box's left edge.
        left = std::min(left, x - pad);
        right = std::max(right, x + width + pad);
        lastByte = line->start_index + line->length;
        // An ellipsis stands for the text from its item's offset on.
        for (GSList* run = line->runs; ellipsized && run; run = run->next) {
            const auto* glyphs = static_cast<const PangoGlyphItem*>(run->data);
            if (glyphs->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS)
                lastByte = std::min(lastByte, glyphs->item->offset);
        }
    }
    if (count == 0) {
        left = right = box.X;
    }
    out->bounds = RectF(REAL(left), REAL(top), REAL(right - left), REAL(total));
    // Without an ellipsis the whole text counts as fitted, even lines that run below the box.
    const std::string shown = ellipsized ? utf8.substr(0, size_t(lastByte)) : utf8;
    out->codepoints = INT(platToUtf16(shown).size());
}

} // namespace

Status Graphics::text(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                      bool point, const StringFormat* format, const Brush* brush, RectF* bounds,
                      INT* codepointsFitted, INT* linesFilled) const {
    if (Status s = ready(); s != Ok)
        return fail(s);
    // A length of -1 means the string is terminated; 0 is valid and gives empty text.
    if (!string || !font || length < -1 || !std::isfinite(layout.X) || !std::isfinite(layout.Y) ||
        !std::isfinite(layout.Width) || !std::isfinite(layout.Height))
        return fail(InvalidParameter);
    if (!font->IsAvailable())
        return fail(InvalidParameter);
    const StringFormat& f = format ? *format : *StringFormat::GenericDefault();
    const size_t units = length < 0 ? platStrLen16(string) : size_t(length);
    const std::string utf8 = platToUtf8(std::u16string_view(string, units));

    // A context's pixels are looked up before the font lock: the window
    // lock, which the look-up takes, comes first.
    PlatGdi::Target context;
    // A failed look-up is held back until the measurements have been written, and is reported only
    // if there is something to draw.
    const Status contextStatus = brush && dc_ ? Drawing::lookUpContext(dc_, &context) : Status(Ok);
    std::lock_guard lock(PlatGdi::fontMutex());
    // Declared after the lock, so on every return the pango objects are released before the mutex
    // is.
    TextLayout laid;
    if (!utf8.empty()) {
        layOut(utf8, font->family_, font->style_, font->emPixels(GetDpiY()), layout, point,
               f.flags_, f.trimming_, f.alignment_, f.lineAlignment_, f.typographic_, textHint_,
               &laid);
    } else {
        // Empty text succeeds with zero lines and an empty rectangle at the layout's origin.
        laid.bounds = RectF(layout.X, layout.Y, 0, 0);
    }
    if (bounds)
        *bounds = laid.bounds;
    if (codepointsFitted)
        *codepointsFitted = laid.codepoints;
    if (linesFilled)
        *linesFilled = INT(laid.lines.size());
    // Measuring ends here.
    if (!brush || laid.lines.empty())
        return Ok;
    if (contextStatus != Ok)
        return fail(contextStatus);

    REAL m[6];
    world_.GetElements(m);
    // Ink may reach an em past the logical box.
    Drawing::CairoDrawing drawing(
        Drawing::Target{targetImage(), dc_, dc_ ? &context : nullptr},
        Drawing::boxOfRect(m, laid.bounds, laid.em * Drawing::stretchOf(m)));
    if (drawing.status() != Ok)
        return fail(drawing.status());
    // Must come before the clip and the text, whose coordinates are in user space.
    drawing.setWorld(m, true);
    cairo_t* cr = drawing.cr();
    // An Ok status without a cairo context leaves nothing to draw and counts as success.
    if (!cr)
        return Ok;
    // Clipped to the layout rectangle in the directions it bounds.
    if (!point && !(f.flags_ & StringFormatFlagsNoClip) &&
        (layout.Width > 0 || layout.Height > 0)) {
        // Stands in for the open side: a layout of width 0 and height 30 is clipped above and
        // below only.
        constexpr double kFar = 1e7;
        const double x0 = layout.Width > 0 ? layout.X : -kFar;
        const double x1 = layout.Width > 0 ? double(layout.X) + layout.Width : kFar;
        const double y0 = layout.Height > 0 ? layout.Y : -kFar;
        const double y1 = layout.Height > 0 ? double(layout.Y) + layout.Height : kFar;
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
    }
    const Color c = brush->color_;
    cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                          c.GetA() / 255.0);
    // Without grid fitting the glyphs are filled as outlines, exactly where
    // the layout puts them; shown glyphs would be moved to whole pixels.
    const bool outlines =
        textHint_ == TextRenderingHintAntiAlias || textHint_ == TextRenderingHintSingleBitPerPixel;
    for (const TextLayout::Line& line : laid.lines) {
        // Pango draws from the current point, taken as the left end of the baseline.
        cairo_move_to(cr, line.x, line.baseline);
        const PlatGdi::FontCacheFill filling;
        // Only adds to the path; the outlines of all lines are filled together after the loop.
        if (outlines)
            pango_cairo_layout_line_path(cr, line.line);
        else
            pango_cairo_show_layout_line(cr, line.line);
    }
    if (outlines) {
        cairo_set_antialias(cr, textHint_ == TextRenderingHintAntiAlias ? CAIRO_ANTIALIAS_GRAY
                                                                        : CAIRO_ANTIALIAS_NONE);
        // Contours that overlap, within a glyph or between neighbours, stay solid; the even-odd
        // rule would cut holes where they cross.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    return Ok;
}

} // namespace Gdiplus
