// Drawing of the codec service through device contexts: transforms, pens
// and brushes, shapes and strings over cairo and pango on the context's own
// pixels. Each drawing works on a copy of the device box it touches, which
// goes back into the target afterwards, so bottom-up bitmaps and window
// stores are drawn alike.
#include "Components/Platform/Imaging/Gdiplus.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GDI/GdiPrivate.h"
#include "Components/Platform/GDI/GdiTextPrivate.h"
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

namespace Gdiplus {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The product is built in a local array first because Matrix::Multiply passes the same array as an
// operand and as the result. Writing straight into it would spoil elements that later rows still
// read.
void multiply(const REAL a[6], const REAL b[6], REAL out[6]) {
    // Row vectors: [x y 1] a b.
    REAL r[6];
    r[0] = a[0] * b[0] + a[1] * b[2];
    r[1] = a[0] * b[1] + a[1] * b[3];
    r[2] = a[2] * b[0] + a[3] * b[2];
    r[3] = a[2] * b[1] + a[3] * b[3];
    r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
    r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
    std::copy(r, r + 6, out);
}

// The colour goes in with straight alpha, scaled from 0-255 to 0-1; cairo premultiplies it itself,
// so multiplying here as well would darken translucent colours.
void setSource(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                          c.GetA() / 255.0);
}

// The em size of a font in pixels (96 dots per inch).
double emPixelsOf(REAL size, Unit unit) {
    // Worked sizes: 12 points give 12 * 96 / 72 = 16 pixels, 300 document units give 96, and 25.4
    // millimetres give 96. World, display and pixel units fall to the default and pass through
    // unchanged.
    switch (unit) {
    case UnitPoint:
        return size * 96.0 / 72.0;
    case UnitInch:
        return size * 96.0;
    case UnitDocument:
        return size * 96.0 / 300.0;
    case UnitMillimeter:
        return size * 96.0 / 25.4;
    default:
        return size;
    }
}

} // namespace

/// Runs a drawing on the pixels of a device context. `build` makes the
/// path in world coordinates; the operation fills, strokes or paints it.
Status drawOnDc(HDC dc, const REAL world[6], bool antialias, DcOperation operation,
                const std::function<void(cairo_t*)>& build, const std::function<void(cairo_t*)>& source,
                double lineWidth) {
    PlatGdi::Target t;
    if (!dc || !PlatGdi::targetOf(dc, &t))
        return InvalidParameter;
    // The context's origin is added to the translation only, so it acts after the world transform
    // and is not scaled by it. With a scale of 2, an offset of 5 and an origin of 30, x = 10 lands
    // at 2 * 10 + 35 = 55.
    cairo_matrix_t ctm;
    cairo_matrix_init(&ctm, world[0], world[1], world[2], world[3], world[4] + t.origin.x,
                      world[5] + t.origin.y);

    // The device box the drawing can touch.
    double x0, y0, x1, y1;
    // A replace covers the whole surface, so its path needs no measuring; the clip still narrows
    // the box below.
    if (operation == DcOperation::Replace) {
        x0 = 0, y0 = 0, x1 = t.width, y1 = t.height;
    } else {
        // An unbounded surface: the layout's path is not culled to it.
        cairo_surface_t* probe = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
        cairo_t* pc = cairo_create(probe);
        cairo_set_matrix(pc, &ctm);
        // The builder runs here to find the extents and again later to draw. It therefore has to
        // give the same path both times and must not use up anything it captures.
        build(pc);
        double ux0, uy0, ux1, uy1;
        // Width and join are set before asking for the extents, because cairo computes them from
        // the pen in force. Dashes are left out: the solid stroke covers at least as much.
        if (operation == DcOperation::Stroke) {
            cairo_set_line_width(pc, lineWidth);
            cairo_set_line_join(pc, CAIRO_LINE_JOIN_MITER);
            cairo_stroke_extents(pc, &ux0, &uy0, &ux1, &uy1);
        } else {
            cairo_fill_extents(pc, &ux0, &uy0, &ux1, &uy1);
        }
        // The extents come back in world coordinates. All four corners are mapped, since under a
        // rotation any of them may become an extreme: a quarter turn takes the box (0,0)-(10,4) to
        // (-4,0)-(0,10), which two corners mapped without taking minima and maxima would give in
        // the wrong order.
        double xs[4] = {ux0, ux1, ux1, ux0}, ys[4] = {uy0, uy0, uy1, uy1};
        x0 = y0 = 1e30;
        x1 = y1 = -1e30;
        for (int i = 0; i < 4; ++i) {
            cairo_user_to_device(pc, &xs[i], &ys[i]);
            x0 = std::min(x0, xs[i]);
            y0 = std::min(y0, ys[i]);
            x1 = std::max(x1, xs[i]);
            y1 = std::max(y1, ys[i]);
        }
        cairo_destroy(pc);
        cairo_surface_destroy(probe);
        // Room for the miters and the anti-aliasing.
        double grow = operation == DcOperation::Stroke ? lineWidth * 2 + 2 : 2;
        // The margin also takes in the half-pixel shift applied to fills and strokes further down,
        // which the measuring matrix does not contain.
        x0 -= grow, y0 -= grow, x1 += grow, y1 += grow;
    }
    // Starts inside out, so the edges close in on the clip rectangles as they are met. Rectangles
    // (10,10)-(20,20) and (30,5)-(40,15) give (10,5)-(40,20). This is only their bounding box; the
    // exact shape is applied to the cairo context later.
    RECT clipBounds{t.width, t.height, 0, 0};
    for (const RECT& c : t.clip) {
        clipBounds.left = std::min(clipBounds.left, c.left);
        clipBounds.top = std::min(clipBounds.top, c.top);
        clipBounds.right = std::max(clipBounds.right, c.right);
        clipBounds.bottom = std::max(clipBounds.bottom, c.bottom);
    }
    auto clampTo = [](double v, LONG lo, LONG hi) {
        return static_cast<LONG>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    // Edges are rounded outward so that partly covered pixels stay in the box. Clamping happens in
    // double, before the cast, because a far-off coordinate would not fit a LONG.
    RECT box{clampTo(std::floor(x0), std::max<LONG>(0, clipBounds.left),
                     std::min<LONG>(t.width, clipBounds.right)),
             clampTo(std::floor(y0), std::max<LONG>(0, clipBounds.top),
                     std::min<LONG>(t.height, clipBounds.bottom)),
             clampTo(std::ceil(x1), std::max<LONG>(0, clipBounds.left),
                     std::min<LONG>(t.width, clipBounds.right)),
             clampTo(std::ceil(y1), std::max<LONG>(0, clipBounds.top),
                     std::min<LONG>(t.height, clipBounds.bottom))};
    // A drawing wholly outside the clip or the surface is a success that changes nothing, not an
    // error.
    if (box.right <= box.left || box.bottom <= box.top)
        return Ok;
    int bw = box.right - box.left, bh = box.bottom - box.top;
    // Cairo's ARGB32 is a premultiplied 32-bit word in native byte order; the target's words are
    // copied in and out as they are, with no conversion.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface rather than null, and it is released like any
        // other.
        cairo_surface_destroy(surface);
        return OutOfMemory;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // The box starts out with the target's present pixels, so that translucent colours and soft
    // edges blend over them and untouched pixels survive the copy back. The stride is in bytes,
    // hence the arithmetic on the byte pointer before the cast.
    for (int y = 0; y < bh; ++y)
        std::copy(t.at(box.left, box.top + y), t.at(box.left, box.top + y) + bw,
                  reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride));
    // Cairo has to be told that its pixel memory was written directly, or it may go on using state
    // it cached earlier.
    cairo_surface_mark_dirty(surface);

    cairo_t* cr = cairo_create(surface);
    cairo_new_path(cr);
    // The clip is set before any transform, in the coordinates of the box. All rectangles go into
    // one path under the default winding rule, so the clip is their union; clipping to each in
    // turn would leave only their intersection. If none meets the box, the empty path clips
    // everything away.
    for (const RECT& c : t.clip) {
        LONG l = std::max(c.left, box.left), tp = std::max(c.top, box.top);
        LONG r = std::min(c.right, box.right), b = std::min(c.bottom, box.bottom);
        if (r > l && b > tp)
            cairo_rectangle(cr, l - box.left, tp - box.top, r - l, b - tp);
    }
    cairo_clip(cr);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -box.left, -box.top);
    // Shapes and text take pixel centres at whole coordinates, as the
    // codec service always has (a one-pixel line at y = 5 is row 5);
    // images are copied pixel for pixel.
    if (operation == DcOperation::Fill || operation == DcOperation::Stroke)
        cairo_translate(cr, 0.5, 0.5);
    // Each cairo transform acts before those already set, so a point goes through the world
    // matrix, then the half-pixel shift, then the shift into the box. The half pixel thus stays a
    // device distance at any world scale.
    cairo_transform(cr, &ctm);
    // The source is set after the transform because cairo ties a pattern to the user space in
    // force at that moment, and before the path because a builder may change the matrix, as the
    // one in clearDc does.
    source(cr);
    build(cr);
    switch (operation) {
    case DcOperation::Fill:
        cairo_fill(cr);
        break;
    case DcOperation::Stroke:
        cairo_set_line_width(cr, lineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr);
        break;
    // Painting an image is a fill too; it differs from Fill only in having skipped the half-pixel
    // shift above.
    case DcOperation::Paint:
        cairo_fill(cr);
        break;
    case DcOperation::Replace:
        // The source operator overwrites colour and alpha together. With the default operator a
        // transparent colour would leave the old pixels standing.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_fill(cr);
        break;
    }
    cairo_destroy(cr);
    // Pending drawing has to reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    for (int y = 0; y < bh; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        // Whole rows of the box go back, including pixels outside the clip; those still hold the
        // values copied in at the start.
        std::copy(row, row + bw, t.at(box.left, box.top + y));
    }
    cairo_surface_destroy(surface);
    PlatGdi::touched(t, box);
    return Ok;
}

// Matrices.

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
    : m_{m11, m12, m21, m22, dx, dy} {}

// The left operand acts first on a point, so prepending puts the other matrix on the left. Take a
// scale of 2 and a translation of 10: prepended, x = 3 becomes (3 + 10) * 2 = 26; appended, it
// becomes 3 * 2 + 10 = 16. A matrix may be multiplied by itself.
Status Matrix::Multiply(const Matrix* other, MatrixOrder order) {
    if (!other)
        return InvalidParameter;
    if (order == MatrixOrderAppend)
        multiply(m_, other->m_, m_);
    else
        multiply(other->m_, m_, m_);
    return Ok;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order) {
    Matrix t(1, 0, 0, 1, dx, dy);
    return Multiply(&t, order);
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order) {
    Matrix t(sx, 0, 0, sy, 0, 0);
    return Multiply(&t, order);
}

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
    // The angle is worked out in double and narrowed at the end. A quarter turn takes (1,0) to
    // (0,1), but its cosine comes out as a tiny nonzero number, so exact comparisons with 0 do not
    // hold.
    double a = angle * kPi / 180.0;
    REAL c = static_cast<REAL>(std::cos(a)), s = static_cast<REAL>(std::sin(a));
    Matrix t(c, s, -s, c, 0, 0);
    return Multiply(&t, order);
}

Status Matrix::GetElements(REAL* elements) const {
    if (!elements)
        return InvalidParameter;
    // The caller's array must have room for six values.
    std::copy(m_, m_ + 6, elements);
    return Ok;
}

Status Matrix::Reset() {
    const REAL identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, m_);
    return Ok;
}

Status SolidBrush::GetColor(Color* color) const {
    if (!color)
        return InvalidParameter;
    *color = color_;
    return Ok;
}

// Fonts.

FontFamily::FontFamily(const WCHAR* name, const void*) {
    // The name as requested is kept so that GetFamilyName can still report it when no family
    // matches.
    name_ = name ? std::u16string(name) : std::u16string();
    std::lock_guard lock(PlatGdi::fontMutex());
    family_ = PlatGdi::familyOf(name_);
    if (family_.empty())
        last_ = FontFamilyNotFound;
}

Status FontFamily::GetFamilyName(WCHAR* name, WORD) const {
    if (!name)
        return InvalidParameter;
    std::u16string shown = family_.empty() ? name_ : platToUtf16(family_);
    // The buffer must hold 32 characters: a name of 40 is cut to 31 and the terminator goes into
    // name[31]. For a missing family the requested name is written as well, and only the status
    // tells the difference.
    size_t n = std::min<size_t>(shown.size(), 31);
    std::copy(shown.begin(), shown.begin() + static_cast<ptrdiff_t>(n), name);
    name[n] = 0;
    return family_.empty() ? FontFamilyNotFound : Ok;
}

namespace {

// Takes the font mutex itself, and none of its callers holds it at the call. Calling this with the
// mutex already held would lock it twice.
PlatGdi::FontDesign designOf(const std::string& family, INT style) {
    std::lock_guard lock(PlatGdi::fontMutex());
    return PlatGdi::fontDesign(family, (style & FontStyleBold) != 0,
                               (style & FontStyleItalic) != 0);
}

} // namespace

UINT16 FontFamily::GetEmHeight(INT style) const {
    return family_.empty() ? 0 : static_cast<UINT16>(designOf(family_, style).upem);
}

UINT16 FontFamily::GetCellAscent(INT style) const {
    return family_.empty() ? 0 : static_cast<UINT16>(designOf(family_, style).winAscent);
}

UINT16 FontFamily::GetCellDescent(INT style) const {
    return family_.empty() ? 0 : static_cast<UINT16>(designOf(family_, style).winDescent);
}

UINT16 FontFamily::GetLineSpacing(INT style) const {
    if (family_.empty())
        return 0;
    PlatGdi::FontDesign d = designOf(family_, style);
    return static_cast<UINT16>(d.winAscent + d.winDescent + d.lineGap);
}

BOOL FontFamily::IsStyleAvailable(INT style) const {
    if (family_.empty())
        return FALSE;
    // Only bold and italic decide. Underline and strikeout need no face of their own, as layoutOf
    // adds them as text attributes.
    bool bold = (style & FontStyleBold) != 0, italic = (style & FontStyleItalic) != 0;
    std::lock_guard lock(PlatGdi::fontMutex());
    // Bold and italic are made from the regular face when there is one.
    return PlatGdi::familyHasFace(family_, bold, italic) ||
           PlatGdi::familyHasFace(family_, false, false);
}

Status FontFamily::GetLastStatus() const {
    // Reading the status resets it, so a second call returns Ok even for a missing family. Code
    // that must know whether the family exists tests family_ instead.
    Status s = last_;
    last_ = Ok;
    return s;
}

void Font::init(const FontFamily& family, REAL emSize, INT style, Unit unit) {
    family_ = family;
    size_ = emSize;
    style_ = style;
    unit_ = unit;
    // The first cause found is the one kept: family, then size or unit, then style. The size test
    // is written as a negation so that a NaN fails it too. The fields above are filled in even
    // when the font is refused.
    if (family_.family_.empty())
        last_ = FontFamilyNotFound;
    else if (!(emSize > 0) || unit == UnitDisplay)
        last_ = InvalidParameter;
    else if (!family_.IsStyleAvailable(style))
        last_ = FontStyleNotFound;
}

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) {
    if (!family) {
        last_ = InvalidParameter;
        return;
    }
    init(*family, emSize, style, unit);
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const void*) {
    FontFamily family(familyName);
    init(family, emSize, style, unit);
}

Font::Font(HDC dc, const LOGFONTW* logFont) {
    if (!logFont) {
        last_ = InvalidParameter;
        return;
    }
    (void)dc;
    FontFamily family(logFont->lfFaceName[0] ? logFont->lfFaceName : u"MS Shell Dlg");
    // Weights from 600 up count as bold: 700 is bold, 500 is regular.
    INT style = (logFont->lfWeight >= 600 ? FontStyleBold : 0) |
                (logFont->lfItalic ? FontStyleItalic : 0) |
                (logFont->lfUnderline ? FontStyleUnderline : 0) |
                (logFont->lfStrikeOut ? FontStyleStrikeout : 0);
    // The em of 11 pixels stays for a height of 0, and for a positive height whose family is
    // missing and so has no metrics to convert with.
    REAL em = 11;
    // A negative height is the em height itself: -16 gives 16. A positive one is the cell height,
    // ascent plus descent, and is scaled down to the em: 24 with an em of 2000, ascent 1900 and
    // descent 500 gives 24 * 2000 / 2400 = 20.
    if (logFont->lfHeight < 0) {
        em = static_cast<REAL>(-logFont->lfHeight);
    } else if (logFont->lfHeight > 0 && family.IsAvailable()) {
        PlatGdi::FontDesign d = designOf(family.family_, style);
        em = static_cast<REAL>(logFont->lfHeight * d.upem /
                               static_cast<double>(d.winAscent + d.winDescent));
    }
    init(family, em, style, UnitPixel);
}

Font::Font(HDC dc, HFONT font) {
    LOGFONTW lf;
    // GetObjectW returns the number of bytes it stored, so anything but a full LOGFONTW means the
    // handle did not describe a font.
    if (!font || GetObjectW(font, sizeof(lf), &lf) != sizeof(lf)) {
        last_ = InvalidParameter;
        return;
    }
    *this = Font(dc, &lf);
}

Status Font::GetFamily(FontFamily* family) const {
    if (!family)
        return InvalidParameter;
    *family = family_;
    return family_.family_.empty() ? FontFamilyNotFound : Ok;
}

double Font::emPixels() const {
    return emPixelsOf(size_, unit_);
}

REAL Font::GetHeight(REAL dpi) const {
    if (family_.family_.empty())
        return 0;
    PlatGdi::FontDesign d = designOf(family_.family_, style_);
    // A 12 point font has an em of 16 pixels at 96 dots per inch and 32 at 192. With 2400 design
    // units of line spacing on an em of 2000, the height at 192 is 32 * 1.2 = 38.4.
    double em = emPixels() * dpi / 96.0;
    return static_cast<REAL>(em * (d.winAscent + d.winDescent + d.lineGap) / d.upem);
}

Status Font::GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
}

StringFormat::StringFormat(INT, WORD) {}

Status StringFormat::SetAlignment(StringAlignment align) {
    align_ = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
    lineAlign_ = align;
    return Ok;
}

// Graphics on a device context.

Graphics::Graphics(HDC dc) : dc_(dc) {
    // The target is only probed here and not kept; drawOnDc looks it up afresh for each drawing. A
    // bad context still gives an object, with the failure in its last status.
    PlatGdi::Target t;
    if (!dc || !PlatGdi::targetOf(dc, &t))
        last_ = InvalidParameter;
}

Graphics* Graphics::FromHDC(HDC dc) {
    // The caller owns the result and has to ask it for its status, since a bad context does not
    // give null.
    return new Graphics(dc);
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
    // The range test relies on the hints being numbered without gaps from 0 to 5.
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return last_ = InvalidParameter;
    hint_ = hint;
    return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix) {
    if (!matrix)
        return last_ = InvalidParameter;
    // The matrix is copied, so later changes to the caller's object do not reach the drawing.
    transform_ = *matrix;
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const {
    if (!matrix)
        return InvalidParameter;
    *matrix = transform_;
    return Ok;
}

Status Graphics::ResetTransform() {
    return transform_.Reset();
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
    return transform_.Multiply(matrix, order);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
    return transform_.Translate(dx, dy, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
    return transform_.Scale(sx, sy, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
    return transform_.Rotate(angle, order);
}

// The common path of rectangles, ellipses and polygons. Given both a brush and a pen it fills
// first, so the outline lies on top, and a failed fill leaves the outline undrawn. The lambdas may
// refer to locals because drawOnDc runs them before it returns.
Status Graphics::shapeOnDc(const Pen* pen, const Brush* brush, const PointF* points, INT count,
                           bool closed, bool ellipse) {
    if (!dc_ || (!pen && !brush) || !points || count < (ellipse ? 2 : 2))
        return last_ = InvalidParameter;
    REAL m[6];
    transform_.GetElements(m);
    bool antialias =
        smoothing_ == SmoothingModeHighQuality || smoothing_ == SmoothingModeAntiAlias;
    std::vector<PointF> p(points, points + count);
    auto build = [&](cairo_t* cr) {
        cairo_new_path(cr);
        if (ellipse) {
            // points[0] the corner, points[1] the size of the bounding box.
            double w = p[1].X, h = p[1].Y;
            // A unit circle is moved and stretched onto the bounding box: corner (10,20) and size
            // (40,20) give centre (30,30) and radii 20 and 10.
            cairo_save(cr);
            cairo_translate(cr, p[0].X + w / 2, p[0].Y + h / 2);
            // A scale of zero would make the matrix singular and put the cairo context into an
            // error state, hence the small lower bound.
            cairo_scale(cr, std::max(w / 2, 1e-6), std::max(h / 2, 1e-6));
            cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
            // The matrix is restored before anything is stroked, or the pen would be stretched
            // with the circle. The path is not part of the saved state and stays.
            cairo_restore(cr);
            cairo_close_path(cr);
            return;
        }
        cairo_move_to(cr, p[0].X, p[0].Y);
        for (size_t i = 1; i < p.size(); ++i)
            cairo_line_to(cr, p[i].X, p[i].Y);
        if (closed)
            cairo_close_path(cr);
    };
    if (brush) {
        Color c = brush->GetColorValue();
        Status s = drawOnDc(dc_, m, antialias, DcOperation::Fill, build,
                            [c](cairo_t* cr) { setSource(cr, c); }, 0);
        if (s != Ok)
            return last_ = s;
    }
    if (pen) {
        Color c = pen->color_;
        REAL width = pen->width_;
        // Cairo takes dash lengths in user units, while the pen holds multiples of its width: a
        // pattern of 3, 1 with width 2 becomes 6, 2, and an offset of 1 becomes 2. With no pattern
        // the fresh context's solid line is left alone.
        std::vector<double> dashes;
        for (INT i = 0; i < pen->patternCount_; ++i)
            dashes.push_back(static_cast<double>(pen->pattern_[i]) * width);
        double offset = pen->offset_ * width;
        Status s = drawOnDc(
            dc_, m, antialias, DcOperation::Stroke, build,
            [c, dashes, offset](cairo_t* cr) {
                setSource(cr, c);
                if (!dashes.empty())
                    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), offset);
            },
            width);
        if (s != Ok)
            return last_ = s;
    }
    return Ok;
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    if (!dc_)
        return last_ = NotImplemented;
    // The outline runs through x and x + width, so a one-pixel pen on x = 10, width 20 marks
    // columns 10 and 30 and the figure is 21 pixels wide.
    const PointF p[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    return shapeOnDc(pen, nullptr, p, 4, true, false);
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    if (!dc_)
        return last_ = NotImplemented;
    const PointF p[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    return shapeOnDc(nullptr, brush, p, 4, true, false);
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
    return FillRectangle(brush, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    if (!dc_)
        return last_ = NotImplemented;
    // These are not two points of the outline: shapeOnDc reads the first as the corner and the
    // second as the size.
    const PointF p[2] = {{x, y}, {width, height}};
    return shapeOnDc(pen, nullptr, p, 2, true, true);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    if (!dc_)
        return last_ = NotImplemented;
    const PointF p[2] = {{x, y}, {width, height}};
    return shapeOnDc(nullptr, brush, p, 2, true, true);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count) {
    if (!dc_)
        return last_ = NotImplemented;
    return shapeOnDc(nullptr, brush, points, count, true, false);
}

// Strings.

namespace {

struct TextLines {
    std::vector<std::string> lines; ///< UTF-8, one per line
};

// The lines of a string: a line break ends a line; one at the very end
// starts none.
TextLines splitText(const WCHAR* text, INT length) {
    TextLines out;
    std::u16string s = length < 0 ? std::u16string(text) : std::u16string(text, length);
    size_t start = 0;
    // The loop runs one step past the last character, so that the text after the final break is
    // handled as a line too.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == u'\n') {
            std::u16string line = s.substr(start, i - start);
            // One carriage return before the break is dropped, so CR LF counts as a single line
            // break.
            if (!line.empty() && line.back() == u'\r')
                line.pop_back();
            // An empty piece at the end is kept only when there is no line yet. "a\n\nb" gives
            // three lines, "a\n" gives one, and an empty string gives one empty line, so the
            // result has at least one line.
            if (i < s.size() || !line.empty() || out.lines.empty())
                out.lines.push_back(platToUtf8(line));
            start = i + 1;
        }
    }
    return out;
}

// Both callers hold the font mutex around this call and the use of the layout. The returned layout
// belongs to the caller, who releases it with g_object_unref.
PangoLayout* layoutOf(const Font& font, double em, const std::string& family, INT style,
                      const std::string& text) {
    PangoLayout* layout = pango_layout_new(PlatGdi::pangoContext());
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family.c_str());
    pango_font_description_set_weight(d, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD
                                                                 : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC
                                                                  : PANGO_STYLE_NORMAL);
    // An absolute size is in device units times PANGO_SCALE and skips pango's own conversion from
    // points; the em is already in pixels, so 16 pixels go in as 16 * 1024 = 16384.
    pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    PangoAttrList* attributes = pango_attr_list_new();
    if (style & FontStyleUnderline)
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (style & FontStyleStrikeout)
        pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attributes);
    // The layout holds its own reference to the list, so the local one is given up here; the font
    // description above was copied likewise.
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    (void)font;
    return layout;
}

double widthOf(PangoLayout* layout) {
    PangoRectangle logical;
    // The logical width counts the advances of the glyphs, not their ink, so a space has width
    // although it leaves no mark.
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

// Lengths are in pixels at 96 dots per inch, before the world transform. The width leaves out the
// pad, which users of the struct add at both ends.
struct Measured {
    double width = 0;     ///< widest line
    double lineHeight = 0; ///< the font's line spacing
    double ascent = 0;
    double pad = 0;
    size_t lines = 0;
};

bool measure(const Font& font, const TextLines& text, Measured* out) {
    FontFamily family;
    if (font.GetFamily(&family) != Ok)
        return false;
    INT style = font.GetStyle();
    double em = emPixelsOf(font.GetSize(), font.GetUnit());
    // The lambda confines the lock to the name look-up. The mutex must be free again before
    // designOf, which takes it itself, and is taken once more below for the layouts.
    std::string name = [&] {
        std::lock_guard lock(PlatGdi::fontMutex());
        WCHAR n[32];
        family.GetFamilyName(n);
        return platToUtf8(n);
    }();
    PlatGdi::FontDesign d = designOf(name, style);
    out->lineHeight = em * (d.winAscent + d.winDescent + d.lineGap) / d.upem;
    out->ascent = em * d.winAscent / d.upem;
    out->pad = em / 6;
    out->lines = text.lines.size();
    std::lock_guard lock(PlatGdi::fontMutex());
    for (const std::string& line : text.lines) {
        PangoLayout* layout = layoutOf(font, em, name, style, line);
        out->width = std::max(out->width, widthOf(layout));
        g_object_unref(layout);
    }
    return true;
}

} // namespace

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font,
                               const PointF& origin, const StringFormat* format,
                               RectF* bounds) const {
    if (!text || !font || !bounds)
        return last_ = InvalidParameter;
    // If the font's status has been read already it is Ok again and this test lets the font
    // through; measure then refuses it because GetFamily fails, with the same status as the
    // result.
    if (font->last_ != Ok && font->family_.family_.empty())
        return last_ = InvalidParameter;
    TextLines lines = splitText(text, length);
    Measured m;
    if (!measure(*font, lines, &m))
        return last_ = InvalidParameter;
    // Empty text still arrives as one empty line, so it is singled out here to give a box of size
    // 0 instead of one line's height and two pads.
    bool empty = lines.lines.size() == 1 && lines.lines[0].empty();
    REAL width = empty ? 0 : static_cast<REAL>(m.width + 2 * m.pad);
    REAL height = empty ? 0 : static_cast<REAL>(m.lineHeight * m.lines);
    StringAlignment align = format ? format->GetAlignment() : StringAlignmentNear;
    REAL x = origin.X;
    // With a widest line of 50 and a pad of 4 the box is 58 wide; at an origin of 100 it starts at
    // 100 when near, 71 when centred and 42 when far.
    if (align == StringAlignmentCenter)
        x -= width / 2;
    else if (align == StringAlignmentFar)
        x -= width;
    *bounds = RectF(x, origin.Y, width, height);
    return Ok;
}

Status Graphics::stringOnDc(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
    if (!dc_)
        return last_ = NotImplemented;
    if (!text || !font || !brush || font->family_.family_.empty())
        return last_ = InvalidParameter;
    TextLines lines = splitText(text, length);
    Measured m;
    if (!measure(*font, lines, &m))
        return last_ = InvalidParameter;
    REAL mtx[6];
    transform_.GetElements(mtx);
    // For text the rendering hint decides on anti-aliasing, not the smoothing mode; only the two
    // single-bit hints turn it off.
    bool antialias = hint_ != TextRenderingHintSingleBitPerPixel &&
                     hint_ != TextRenderingHintSingleBitPerPixelGridFit;
    StringAlignment align = format ? format->GetAlignment() : StringAlignmentNear;
    double em = emPixelsOf(font->GetSize(), font->GetUnit());
    INT style = font->GetStyle();
    std::string family = font->family_.family_;
    Color c = brush->GetColorValue();
    auto build = [&](cairo_t* cr) {
        cairo_new_path(cr);
        // The mutex is taken inside the builder, which drawOnDc runs twice, so stringOnDc must not
        // hold it around that call.
        std::lock_guard lock(PlatGdi::fontMutex());
        for (size_t i = 0; i < lines.lines.size(); ++i) {
            PangoLayout* pl = layoutOf(*font, em, family, style, lines.lines[i]);
            double width = widthOf(pl);
            // In a layout at x = 100, 58 wide, with a pad of 4, a line of 30 starts at 104 when
            // near, 114 when centred and 124 when far. Centring needs no pad, as equal pads at
            // both ends cancel out.
            double x = layout.X + m.pad;
            if (align == StringAlignmentCenter)
                x = layout.X + (layout.Width - width) / 2;
            else if (align == StringAlignmentFar)
                x = layout.X + layout.Width - m.pad - width;
            // Baselines follow the font's own ascent and line spacing, while pango places a layout
            // by its top edge, so pango's baseline is taken off again. With Y = 10, ascent 15 and
            // spacing 20 the second baseline is 45; if pango's is 14, the layout goes to y = 31.
            double baseline = layout.Y + m.ascent + m.lineHeight * static_cast<double>(i);
            double pangoBaseline = static_cast<double>(pango_layout_get_baseline(pl)) / PANGO_SCALE;
            cairo_move_to(cr, x, baseline - pangoBaseline);
            pango_cairo_layout_path(cr, pl);
            g_object_unref(pl);
        }
    };
    Status s = drawOnDc(dc_, mtx, antialias, DcOperation::Fill, build,
                        [c](cairo_t* cr) { setSource(cr, c); }, 0);
    return s == Ok ? Ok : (last_ = s);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font,
                            const RectF& layout, const StringFormat* format, const Brush* brush) {
    return stringOnDc(text, length, font, layout, format, brush);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font,
                            const PointF& origin, const StringFormat* format,
                            const Brush* brush) {
    RectF bounds;
    Status s = MeasureString(text, length, font, origin, format, &bounds);
    if (s != Ok)
        return s;
    // The alignment has already gone into the position of the box, so the lines are drawn
    // near-aligned from its left edge: a box of 58 centred on 100 starts at 71, and with a pad of
    // 4 the lines begin at 75.
    StringFormat near;
    return stringOnDc(text, length, font, bounds, &near, brush);
}

} // namespace Gdiplus

namespace Gdiplus {

Status paintPixelsOnDc(HDC dc, const REAL world[6], const std::vector<uint32_t>& pixels,
                       int width, int height, const RectF& to) {
    // The product is formed in size_t, so large dimensions do not overflow an int before the
    // comparison.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height)
        return InvalidParameter;
    // The pixels come in as packed rows, while cairo sets its own row stride; each row is copied
    // to where that stride expects it.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    std::vector<uint32_t> copy(static_cast<size_t>(stride / 4) * height);
    for (int y = 0; y < height; ++y)
        std::copy(pixels.begin() + static_cast<ptrdiff_t>(y) * width,
                  pixels.begin() + static_cast<ptrdiff_t>(y + 1) * width,
                  copy.begin() + static_cast<ptrdiff_t>(y) * (stride / 4));
    // The surface uses the vector's memory in place, so the copy has to outlive it; the surface is
    // destroyed before the function returns.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(copy.data()), CAIRO_FORMAT_ARGB32, width, height, stride);
    auto build = [&](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_rectangle(cr, to.X, to.Y, to.Width, to.Height);
    };
    auto source = [&](cairo_t* cr) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
        cairo_matrix_t m;
        // A pattern matrix leads from the drawing to the image, the reverse of placing it. For an
        // image 20 wide drawn 40 wide at X = 100, x = 110 maps to (110 - 100) * 0.5 = 5. The lower
        // bound keeps an empty destination from dividing by zero.
        cairo_matrix_init_scale(&m, width / std::max<double>(to.Width, 1e-9),
                                height / std::max<double>(to.Height, 1e-9));
        cairo_matrix_translate(&m, -to.X, -to.Y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr, pattern);
        // The context holds its own reference to the pattern, so this one can be dropped at once.
        cairo_pattern_destroy(pattern);
    };
    Status s = drawOnDc(dc, world, false, DcOperation::Paint, build, source, 0);
    cairo_surface_destroy(image);
    return s;
}

Status clearDc(HDC dc, const Color& color) {
    const REAL identity[6] = {1, 0, 0, 1, 0, 0};
    auto build = [](cairo_t* cr) {
        // Dropping the matrix also drops the shift into the box, so the rectangle is made large
        // enough to cover the box wherever it lies. The clip set earlier is kept in device space
        // and still holds.
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, -1e6, -1e6, 2e6, 2e6);
    };
    return drawOnDc(dc, identity, false, DcOperation::Replace, build,
                    [color](cairo_t* cr) { setSource(cr, color); }, 0);
}

} // namespace Gdiplus
