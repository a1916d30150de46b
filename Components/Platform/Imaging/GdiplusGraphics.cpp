// The drawing surface: transforms, brushes, shapes and images on bitmaps
// and device contexts. Anti-aliased and wide drawing goes through cairo on
// the target's own premultiplied pixels; aliased lines of one pixel are
// stepped here pixel by pixel, the same on every target, because the
// selection outline's dashes must not move by a pixel whatever library
// draws the rest.
#include "Components/Platform/Imaging/Gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GDI/GdiPrivate.h"
#include "Components/Platform/Imaging/GdiplusDrawingPrivate.h"
#include "Components/Platform/Imaging/GdiplusPrivate.h"

namespace Gdiplus {

namespace {

constexpr double kPi = 3.14159265358979323846;

// a, then b, on row vectors: [x y 1] a b.
void multiply(const REAL a[6], const REAL b[6], REAL out[6]) {
    const double r[6] = {
        double(a[0]) * b[0] + double(a[1]) * b[2],
        double(a[0]) * b[1] + double(a[1]) * b[3],
        double(a[2]) * b[0] + double(a[3]) * b[2],
        double(a[2]) * b[1] + double(a[3]) * b[3],
        double(a[4]) * b[0] + double(a[5]) * b[2] + b[4],
        double(a[4]) * b[1] + double(a[5]) * b[3] + b[5],
    };
    for (int i = 0; i < 6; ++i)
        out[i] = REAL(r[i]);
}

bool finite(REAL v) {
    return std::isfinite(v);
}

bool finiteRect(const RectF& r) {
    return finite(r.X) && finite(r.Y) && finite(r.Width) && finite(r.Height);
}

void setColour(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                          c.GetA() / 255.0);
}

// Source-over in straight terms. An opaque source, or a clear destination,
// takes the source's bytes exactly.
void blendOver(ImageData& d, int32_t x, int32_t y, const uint8_t s[4]) {
    if (s[3] == 0)
        return;
    uint8_t t[4];
    d.readStraight(x, y, t);
    if (s[3] == 255 || t[3] == 0) {
        d.writeStraight(x, y, s);
        return;
    }
    const uint32_t sa = s[3], ta = t[3];
    const uint32_t rest = ((255 - sa) * ta + 127) / 255; // the destination's share
    const uint32_t oa = sa + rest;
    uint8_t o[4];
    for (int c = 0; c < 3; ++c)
        o[c] = uint8_t((s[c] * sa + t[c] * rest + oa / 2) / oa);
    o[3] = uint8_t(oa);
    d.writeStraight(x, y, o);
}

// Source-over on a premultiplied pixel, products rounded to nearest.
uint32_t overPremultiplied(uint32_t dst, const uint8_t straight[4]) {
    const uint32_t a = straight[3];
    if (a == 255)
        return uint32_t(straight[0]) | uint32_t(straight[1]) << 8 | uint32_t(straight[2]) << 16 |
               0xFF000000u;
    const uint32_t rest = 255 - a;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t s = c == 3 ? a : PlatGdi::mul255(straight[c], a);
        const uint32_t d = (dst >> (8 * c)) & 0xFF;
        out |= std::min<uint32_t>(255, s + PlatGdi::mul255(d, rest)) << (8 * c);
    }
    return out;
}

/// A pen's dashes in device lengths.
struct Dashes {
    const REAL* pattern = nullptr;
    INT count = 0; ///< 0: solid
    REAL unit = 1; ///< the pen's width
    REAL offset = 0;
};

// Steps lines of one pixel through pixel centres on whole coordinates. The
// dash pattern is walked by the distance along the whole path, so dashes
// run on across vertices; each segment leaves its end point to the next,
// except the last one of an open line.
template <typename Plot>
void stepLines(const PointF* points, INT count, bool closed, const Dashes& dashes, Plot plot) {
    const REAL unit = dashes.unit;
    REAL period = 0;
    for (INT i = 0; i < dashes.count; ++i)
        period += dashes.pattern[i] * unit;
    auto on = [&](double distance) {
        if (dashes.count == 0 || period <= 0)
            return true;
        double t = std::fmod(distance + double(dashes.offset) * unit, double(period));
        if (t < 0)
            t += period;
        for (INT i = 0; i < dashes.count; ++i) {
            t -= dashes.pattern[i] * unit;
            if (t < 0)
                return (i % 2) == 0;
        }
        return false;
    };
    double travelled = 0;
    const INT segments = closed ? count : count - 1;
    for (INT i = 0; i < segments; ++i) {
        const PointF& a = points[i];
        const PointF& b = points[(i + 1) % count];
        const int64_t ax = std::llround(a.X), ay = std::llround(a.Y);
        const int64_t bx = std::llround(b.X), by = std::llround(b.Y);
        const int64_t steps = std::max(std::llabs(bx - ax), std::llabs(by - ay));
        const double length = std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
        const bool last = !closed && i == segments - 1;
        for (int64_t k = 0; k < steps + (last ? 1 : 0); ++k) {
            const double t = steps ? double(k) / double(steps) : 0.0;
            const int64_t px = ax + std::llround(double(bx - ax) * t);
            const int64_t py = ay + std::llround(double(by - ay) * t);
            if (on(travelled + length * t))
                plot(px, py);
        }
        travelled += length;
    }
}

// Coordinates far beyond any surface are kept out of the integer stepping.
bool steppable(const std::vector<PointF>& points) {
    for (const PointF& p : points)
        if (!(std::fabs(p.X) < 1e7f) || !(std::fabs(p.Y) < 1e7f))
            return false;
    return true;
}

enum Shape { kPath = 0, kRectangle = 1, kEllipse = 2 };

// Adds a shape to the current path in user space.
void addShape(cairo_t* cr, int shape, const RectF& r, const PointF* points, INT count,
              bool closed) {
    switch (shape) {
    case kRectangle:
        cairo_rectangle(cr, r.X, r.Y, r.Width, r.Height);
        break;
    case kEllipse:
        cairo_save(cr);
        cairo_translate(cr, r.X + r.Width / 2.0, r.Y + r.Height / 2.0);
        cairo_scale(cr, r.Width / 2.0, r.Height / 2.0);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_close_path(cr);
        cairo_restore(cr);
        break;
    default:
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (INT i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].X, points[i].Y);
        if (closed)
            cairo_close_path(cr);
        break;
    }
}

// The corners of a rectangle, clockwise from its origin.
std::vector<PointF> cornersOf(const RectF& r) {
    return {PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y), PointF(r.X + r.Width, r.Y + r.Height),
            PointF(r.X, r.Y + r.Height)};
}

// An ellipse as a polygon in device coordinates.
std::vector<PointF> flatEllipse(const REAL world[6], const RectF& r) {
    std::vector<PointF> out;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_matrix_t m;
    cairo_matrix_init(&m, world[0], world[1], world[2], world[3], world[4], world[5]);
    cairo_set_matrix(cr, &m);
    addShape(cr, kEllipse, r, nullptr, 0, true);
    cairo_identity_matrix(cr);
    cairo_path_t* path = cairo_copy_path_flat(cr);
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data;
         i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        if (d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO)
            out.emplace_back(REAL(path->data[i + 1].point.x), REAL(path->data[i + 1].point.y));
    }
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    // The closing segment is the polygon's own.
    if (out.size() > 1 && out.front().X == out.back().X && out.front().Y == out.back().Y)
        out.pop_back();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Matrix

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
    : m_{m11, m12, m21, m22, dx, dy} {}

Status Matrix::GetElements(REAL* elements) const {
    if (!elements)
        return InvalidParameter;
    std::copy(m_, m_ + 6, elements);
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    const REAL m[6] = {m11, m12, m21, m22, dx, dy};
    std::copy(m, m + 6, m_);
    return Ok;
}

Status Matrix::Reset() {
    return SetElements(1, 0, 0, 1, 0, 0);
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order) {
    if (!matrix)
        return InvalidParameter;
    REAL r[6];
    if (order == MatrixOrderAppend)
        multiply(m_, matrix->m_, r);
    else
        multiply(matrix->m_, m_, r);
    std::copy(r, r + 6, m_);
    return Ok;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order) {
    const Matrix t(1, 0, 0, 1, dx, dy);
    return Multiply(&t, order);
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order) {
    const Matrix s(sx, 0, 0, sy, 0, 0);
    return Multiply(&s, order);
}

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
    const double a = double(angle) * kPi / 180.0;
    const REAL c = REAL(std::cos(a)), s = REAL(std::sin(a));
    const Matrix r(c, s, -s, c, 0, 0);
    return Multiply(&r, order);
}

Status Matrix::Invert() {
    const double det = double(m_[0]) * m_[3] - double(m_[1]) * m_[2];
    if (det == 0 || !std::isfinite(det))
        return InvalidParameter;
    const double i11 = m_[3] / det, i12 = -m_[1] / det, i21 = -m_[2] / det, i22 = m_[0] / det;
    const double dx = -(m_[4] * i11 + m_[5] * i21), dy = -(m_[4] * i12 + m_[5] * i22);
    return SetElements(REAL(i11), REAL(i12), REAL(i21), REAL(i22), REAL(dx), REAL(dy));
}

Status Matrix::TransformPoints(PointF* points, INT count) const {
    if (!points || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const double x = points[i].X, y = points[i].Y;
        points[i].X = REAL(m_[0] * x + m_[2] * y + m_[4]);
        points[i].Y = REAL(m_[1] * x + m_[3] * y + m_[5]);
    }
    return Ok;
}

BOOL Matrix::IsIdentity() const {
    return m_[0] == 1 && m_[1] == 0 && m_[2] == 0 && m_[3] == 1 && m_[4] == 0 && m_[5] == 0;
}

// ---------------------------------------------------------------------------
// Brushes

Status SolidBrush::GetColor(Color* color) const {
    if (!color)
        return InvalidParameter;
    *color = color_;
    return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
    color_ = color;
    return Ok;
}

// ---------------------------------------------------------------------------
// Pixels of the targets

namespace Drawing {

double stretchOf(const REAL m[6]) {
    return std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] + double(m[2]) * m[2] +
                     double(m[3]) * m[3]);
}

Box boxOfRect(const REAL world[6], const RectF& r, double margin) {
    const PointF corners[4] = {PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y),
                               PointF(r.X + r.Width, r.Y + r.Height), PointF(r.X, r.Y + r.Height)};
    return boxOf(world, corners, 4, margin);
}

Box boxOf(const REAL world[6], const PointF* points, INT count, double margin) {
    Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (INT i = 0; i < count; ++i) {
        const double x = double(world[0]) * points[i].X + double(world[2]) * points[i].Y + world[4];
        const double y = double(world[1]) * points[i].X + double(world[3]) * points[i].Y + world[5];
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
    }
    // The half pixel by which pixel centres lie off pixel edges, and one
    // more for rounding.
    margin += 1.5;
    return Box{b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin};
}

CairoDrawing::CairoDrawing(const Target& target, const Box& box) {
    // The target's pixels: row 0 and the step to the next row in bytes.
    uint8_t* first = nullptr;
    ptrdiff_t step = 0;
    int width = 0, height = 0;
    POINT origin{};
    std::vector<RECT> clip;
    bool premultiplied = true;
    if (target.dc) {
        onDc_ = true;
        if (!PlatGdi::validDc(target.dc)) {
            status_ = InvalidParameter;
            return;
        }
        if (!PlatGdi::targetOf(target.dc, &gdi_)) {
            status_ = GenericError; // no 32-bit pixels behind the context
            return;
        }
        first = reinterpret_cast<uint8_t*>(gdi_.first);
        step = gdi_.step * 4;
        width = gdi_.width;
        height = gdi_.height;
        origin = gdi_.origin;
        clip = gdi_.clip;
    } else {
        image_ = target.image;
        if (!image_ || !image_->valid()) {
            status_ = InvalidParameter;
            return;
        }
        if (image_->locked) {
            status_ = WrongState;
            return;
        }
        first = image_->scan0;
        step = image_->stride;
        width = image_->width;
        height = image_->height;
        clip.push_back(RECT{0, 0, width, height});
        premultiplied = image_->store == Store::Premultiplied;
    }

    // The box in target pixels, within the target and its clip.
    auto clampTo = [](double v, int lo, int hi) {
        if (!(v > lo))
            return lo;
        if (!(v < hi))
            return hi;
        return int(v);
    };
    bx0_ = clampTo(std::floor(box.x0 + origin.x), 0, width);
    by0_ = clampTo(std::floor(box.y0 + origin.y), 0, height);
    bx1_ = clampTo(std::ceil(box.x1 + origin.x), 0, width);
    by1_ = clampTo(std::ceil(box.y1 + origin.y), 0, height);
    std::vector<RECT> visible;
    for (const RECT& c : clip) {
        RECT r{std::max<LONG>(c.left, bx0_), std::max<LONG>(c.top, by0_),
               std::min<LONG>(c.right, bx1_), std::min<LONG>(c.bottom, by1_)};
        if (r.left < r.right && r.top < r.bottom)
            visible.push_back(r);
    }
    if (visible.empty())
        return; // nothing to draw

    constexpr int kCairoLimit = 32767;
    cairo_matrix_t toSurface;
    cairo_matrix_init_identity(&toSurface);
    const bool inPlace =
        premultiplied && step % 4 == 0 && width <= kCairoLimit && height <= kCairoLimit;
    if (inPlace) {
        // Rows going up are drawn as rows going down, turned upside down.
        uint8_t* data = first;
        ptrdiff_t stride = step;
        if (step < 0) {
            data = first + ptrdiff_t(height - 1) * step;
            stride = -step;
            cairo_matrix_init(&toSurface, 1, 0, 0, -1, 0, height);
            upsideDown_ = true;
        }
        surface_ = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height,
                                                       int(stride));
    } else {
        const int bw = bx1_ - bx0_, bh = by1_ - by0_;
        if (bw > kCairoLimit || bh > kCairoLimit) {
            status_ = ValueOverflow;
            return;
        }
        try {
            scratch_.resize(size_t(bw) * size_t(bh));
        } catch (const std::bad_alloc&) {
            status_ = OutOfMemory;
            return;
        }
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                scratch_[size_t(y) * bw + x] = image_->readPremultiplied(bx0_ + x, by0_ + y);
        before_ = scratch_;
        surface_ = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(scratch_.data()), CAIRO_FORMAT_ARGB32, bw, bh, bw * 4);
        cairo_matrix_init_translate(&toSurface, -bx0_, -by0_);
    }
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        status_ = OutOfMemory;
        return;
    }
    cr_ = cairo_create(surface_);
    cairo_set_matrix(cr_, &toSurface);
    for (const RECT& r : visible)
        cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr_);
    cairo_translate(cr_, origin.x, origin.y);
    cairo_get_matrix(cr_, &device_);
}

void CairoDrawing::setWorld(const REAL world[6], bool centres) {
    if (!cr_)
        return;
    cairo_set_matrix(cr_, &device_);
    // Cairo fills a pixel whose centre lies exactly on an edge when the edge
    // is its top one in the surface. Upside down that is the bottom edge:
    // shapes move up by a step below cairo's precision, so the top edge
    // keeps such pixels on every target. (Images cover whole pixels and
    // have no such pixels.)
    if (centres)
        cairo_translate(cr_, 0.5, upsideDown_ ? 0.5 - 1.0 / 256 : 0.5);
    cairo_matrix_t m;
    cairo_matrix_init(&m, world[0], world[1], world[2], world[3], world[4], world[5]);
    // A transform that cannot be inverted draws nothing.
    cairo_matrix_t probe = m;
    if (cairo_matrix_invert(&probe) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr_);
        cr_ = nullptr;
        return;
    }
    cairo_transform(cr_, &m);
}

CairoDrawing::~CairoDrawing() {
    if (cr_)
        cairo_destroy(cr_);
    if (surface_) {
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
    if (!scratch_.empty()) {
        const int bw = bx1_ - bx0_;
        for (size_t i = 0; i < scratch_.size(); ++i)
            if (scratch_[i] != before_[i])
                image_->writePremultiplied(bx0_ + int(i % size_t(bw)), by0_ + int(i / size_t(bw)),
                                           scratch_[i]);
    }
    if (onDc_ && status_ == Ok && bx0_ < bx1_ && by0_ < by1_)
        PlatGdi::touched(gdi_, RECT{bx0_, by0_, bx1_, by1_});
}

cairo_surface_t* imageSurface(const ImageData& d, std::vector<uint32_t>& copy) {
    if (d.store == Store::Premultiplied && d.stride > 0 && d.stride % 4 == 0)
        return cairo_image_surface_create_for_data(d.scan0, CAIRO_FORMAT_ARGB32, d.width, d.height,
                                                   int(d.stride));
    try {
        copy.resize(size_t(d.width) * size_t(d.height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x) {
            uint32_t v;
            if (d.store == Store::Premultiplied)
                std::memcpy(&v, d.at(x, y), 4);
            else
                v = d.readPremultiplied(x, y);
            copy[size_t(y) * d.width + x] = v;
        }
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()),
                                               CAIRO_FORMAT_ARGB32, d.width, d.height, d.width * 4);
}

} // namespace Drawing

// ---------------------------------------------------------------------------
// Graphics

/// The context a bitmap's Graphics lends: a memory context over a top-down
/// section holding the bitmap's pixels, premultiplied, and those pixels as
/// they were lent.
struct Graphics::LentDc {
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
    std::vector<uint32_t> before;
};

Graphics::Graphics(Image* image) : target_(image) {
    if (!image || !image->d_->valid())
        last_ = InvalidParameter;
}

Graphics::Graphics(HDC dc) : dc_(dc) {
    if (!dc || !PlatGdi::validDc(dc))
        last_ = InvalidParameter;
}

Graphics::~Graphics() {
    if (lent_)
        ReleaseHDC(lent_->dc);
}

Graphics* Graphics::FromImage(Image* image) {
    return new Graphics(image);
}

Graphics* Graphics::FromHDC(HDC dc) {
    return new Graphics(dc);
}

Status Graphics::GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
}

Status Graphics::fail(Status status) const {
    if (status != Ok)
        last_ = status;
    return status;
}

ImageData* Graphics::targetImage() const {
    return dc_ || !target_ ? nullptr : target_->d_;
}

Status Graphics::ready() const {
    if (lent_)
        return ObjectBusy;
    if (dc_)
        return PlatGdi::validDc(dc_) ? Ok : InvalidParameter;
    if (!target_ || !target_->d_->valid())
        return InvalidParameter;
    return target_->d_->locked ? WrongState : Ok;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias)
        return fail(InvalidParameter);
    smoothing_ = mode;
    return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return fail(InvalidParameter);
    textHint_ = hint;
    return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix) {
    if (!matrix)
        return fail(InvalidParameter);
    world_ = *matrix;
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const {
    if (!matrix)
        return fail(InvalidParameter);
    *matrix = world_;
    return Ok;
}

Status Graphics::ResetTransform() {
    return world_.Reset();
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
    return fail(world_.Multiply(matrix, order));
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
    return world_.Translate(dx, dy, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
    return world_.Scale(sx, sy, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
    return world_.Rotate(angle, order);
}

// ---------------------------------------------------------------------------
// Lending a context

HDC Graphics::GetHDC() {
    if (dc_)
        return lent_ ? nullptr : dc_;
    if (Status s = ready(); s != Ok) {
        fail(s);
        return nullptr;
    }
    ImageData& d = *target_->d_;
    auto lent = std::make_unique<LentDc>();
    void* bits = nullptr;
    lent->section = newSection32(d.width, d.height, true, &bits);
    if (!lent->section) {
        fail(OutOfMemory);
        return nullptr;
    }
    lent->bits = static_cast<uint32_t*>(bits);
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x)
            lent->bits[size_t(y) * d.width + x] = d.readPremultiplied(x, y);
    lent->before.assign(lent->bits, lent->bits + size_t(d.width) * d.height);
    lent->dc = CreateCompatibleDC(nullptr);
    lent->previous = SelectObject(lent->dc, lent->section);
    lent_ = lent.release();
    return lent_->dc;
}

void Graphics::ReleaseHDC(HDC dc) {
    if (!lent_ || dc != lent_->dc)
        return;
    LentDc* lent = lent_;
    lent_ = nullptr;
    ImageData& d = *target_->d_;
    if (d.valid() && !d.locked) {
        const size_t n = size_t(d.width) * d.height;
        for (size_t i = 0; i < n; ++i)
            if (lent->bits[i] != lent->before[i])
                d.writePremultiplied(int32_t(i % size_t(d.width)), int32_t(i / size_t(d.width)),
                                     lent->bits[i]);
    }
    SelectObject(lent->dc, lent->previous);
    DeleteDC(lent->dc);
    DeleteObject(lent->section);
    delete lent;
}

// ---------------------------------------------------------------------------
// Clearing and images

Status Graphics::Clear(const Color& color) {
    if (Status s = ready(); s != Ok)
        return fail(s);
    if (dc_) {
        constexpr double kAll = 1e9;
        Drawing::CairoDrawing drawing(Drawing::Target{nullptr, dc_},
                                      Drawing::Box{-kAll, -kAll, kAll, kAll});
        if (drawing.status() != Ok)
            return fail(drawing.status());
        if (cairo_t* cr = drawing.cr()) {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            setColour(cr, color);
            cairo_paint(cr);
        }
        return Ok;
    }
    ImageData& d = *target_->d_;
    const uint8_t p[4] = {color.GetB(), color.GetG(), color.GetR(), color.GetA()};
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x)
            d.writeStraight(x, y, p);
    return Ok;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
    if (!image)
        return fail(InvalidParameter);
    return DrawImage(image, x, y, INT(image->d_->width), INT(image->d_->height));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
    if (!image)
        return fail(InvalidParameter);
    return DrawImage(image, x, y, REAL(image->d_->width), REAL(image->d_->height));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    return DrawImage(image, RectF(REAL(x), REAL(y), REAL(width), REAL(height)));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
    return DrawImage(image, RectF(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, const Rect& rect) {
    return DrawImage(image, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::DrawImage(Image* image, const RectF& rect) {
    if (!image)
        return fail(InvalidParameter);
    return this->image(image, rect, RectF(0, 0, REAL(image->d_->width), REAL(image->d_->height)));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT srcX, INT srcY, INT srcWidth,
                           INT srcHeight, Unit srcUnit) {
    return DrawImage(image, Rect(x, y, srcWidth, srcHeight), srcX, srcY, srcWidth, srcHeight,
                     srcUnit);
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth,
                           INT srcHeight, Unit srcUnit, const ImageAttributes* attributes) {
    return DrawImage(image, RectF(REAL(dest.X), REAL(dest.Y), REAL(dest.Width), REAL(dest.Height)),
                     REAL(srcX), REAL(srcY), REAL(srcWidth), REAL(srcHeight), srcUnit, attributes);
}

Status Graphics::DrawImage(Image* image, const RectF& dest, REAL srcX, REAL srcY, REAL srcWidth,
                           REAL srcHeight, Unit srcUnit, const ImageAttributes* attributes) {
    if (srcUnit != UnitPixel || attributes)
        return fail(NotImplemented);
    return this->image(image, dest, RectF(srcX, srcY, srcWidth, srcHeight));
}

Status Graphics::image(Image* image, const RectF& dest, const RectF& source) {
    if (Status s = ready(); s != Ok)
        return fail(s);
    if (!image || !image->d_->valid() || !finiteRect(dest) || !finiteRect(source) ||
        dest.Width < 0 || dest.Height < 0 || source.Width < 0 || source.Height < 0)
        return fail(InvalidParameter);
    if (image == target_)
        return fail(ObjectBusy);
    const ImageData& s = *image->d_;
    if (s.locked)
        return fail(WrongState);
    if (dest.Width == 0 || dest.Height == 0 || source.Width == 0 || source.Height == 0)
        return Ok;

    // Whole pixels onto a bitmap without a transform: nearest source pixel of
    // each destination pixel's centre, blended in straight terms so that a
    // copy onto clear pixels keeps the source's bytes.
    auto whole = [](REAL v) { return std::fabs(v) < 1e9f && v == std::floor(v); };
    const bool wholePixels = whole(dest.X) && whole(dest.Y) && whole(dest.Width) &&
                             whole(dest.Height) && whole(source.X) && whole(source.Y) &&
                             whole(source.Width) && whole(source.Height);
    if (!dc_ && world_.IsIdentity() && wholePixels && source.X >= 0 && source.Y >= 0 &&
        source.X + source.Width <= REAL(s.width) && source.Y + source.Height <= REAL(s.height)) {
        ImageData& d = *target_->d_;
        const int64_t x = int64_t(dest.X), y = int64_t(dest.Y);
        const int64_t width = int64_t(dest.Width), height = int64_t(dest.Height);
        const int64_t sx0 = int64_t(source.X), sy0 = int64_t(source.Y);
        const int64_t sw = int64_t(source.Width), sh = int64_t(source.Height);
        const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
        const int64_t x1 = std::min<int64_t>(x + width, d.width);
        const int64_t y1 = std::min<int64_t>(y + height, d.height);
        for (int64_t ty = y0; ty < y1; ++ty) {
            const int32_t sy = int32_t(sy0 + ((ty - y) * 2 + 1) * sh / (height * 2));
            for (int64_t tx = x0; tx < x1; ++tx) {
                const int32_t sx = int32_t(sx0 + ((tx - x) * 2 + 1) * sw / (width * 2));
                uint8_t p[4];
                s.readStraight(sx, sy, p);
                blendOver(d, int32_t(tx), int32_t(ty), p);
            }
        }
        return Ok;
    }

    REAL m[6];
    world_.GetElements(m);
    Drawing::CairoDrawing drawing(Drawing::Target{targetImage(), dc_},
                                  Drawing::boxOfRect(m, dest, 0));
    if (drawing.status() != Ok)
        return fail(drawing.status());
    drawing.setWorld(m, false);
    cairo_t* cr = drawing.cr();
    if (!cr)
        return Ok;
    std::vector<uint32_t> copy;
    cairo_surface_t* surface = Drawing::imageSurface(s, copy);
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface)
            cairo_surface_destroy(surface);
        return fail(OutOfMemory);
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    // User space to image pixels: the destination rectangle onto the source.
    const double kx = double(source.Width) / dest.Width, ky = double(source.Height) / dest.Height;
    cairo_matrix_t toImage;
    cairo_matrix_init(&toImage, kx, 0, 0, ky, source.X - dest.X * kx, source.Y - dest.Y * ky);
    cairo_pattern_set_matrix(pattern, &toImage);
    cairo_set_source(cr, pattern);
    const bool smooth =
        smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeHighQuality;
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, dest.X, dest.Y, dest.Width, dest.Height);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(surface);
    return Ok;
}

// ---------------------------------------------------------------------------
// Lines and shapes

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
    const PointF points[2] = {PointF(x1, y1), PointF(x2, y2)};
    return stroke(pen, kPath, RectF(), points, 2, false);
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
    return DrawLine(pen, REAL(x1), REAL(y1), REAL(x2), REAL(y2));
}

Status Graphics::DrawLine(const Pen* pen, const PointF& a, const PointF& b) {
    return DrawLine(pen, a.X, a.Y, b.X, b.Y);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count) {
    return stroke(pen, kPath, RectF(), points, count, false);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count) {
    return stroke(pen, kPath, RectF(), points, count, true);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    return stroke(pen, kRectangle, RectF(x, y, width, height), nullptr, 0, true);
}

Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height) {
    return DrawRectangle(pen, REAL(x), REAL(y), REAL(width), REAL(height));
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect) {
    return stroke(pen, kRectangle, rect, nullptr, 0, true);
}

Status Graphics::DrawRectangle(const Pen* pen, const Rect& rect) {
    return DrawRectangle(pen, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    return stroke(pen, kEllipse, RectF(x, y, width, height), nullptr, 0, true);
}

Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height) {
    return DrawEllipse(pen, REAL(x), REAL(y), REAL(width), REAL(height));
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect) {
    return stroke(pen, kEllipse, rect, nullptr, 0, true);
}

Status Graphics::DrawEllipse(const Pen* pen, const Rect& rect) {
    return DrawEllipse(pen, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    return fillShape(brush, kRectangle, RectF(x, y, width, height), nullptr, 0, FillModeAlternate);
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
    return FillRectangle(brush, REAL(x), REAL(y), REAL(width), REAL(height));
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
    return fillShape(brush, kRectangle, rect, nullptr, 0, FillModeAlternate);
}

Status Graphics::FillRectangle(const Brush* brush, const Rect& rect) {
    return FillRectangle(brush, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    return fillShape(brush, kEllipse, RectF(x, y, width, height), nullptr, 0, FillModeAlternate);
}

Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height) {
    return FillEllipse(brush, REAL(x), REAL(y), REAL(width), REAL(height));
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect) {
    return fillShape(brush, kEllipse, rect, nullptr, 0, FillModeAlternate);
}

Status Graphics::FillEllipse(const Brush* brush, const Rect& rect) {
    return FillEllipse(brush, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count,
                             FillMode fillMode) {
    return fillShape(brush, kPath, RectF(), points, count, fillMode);
}

Status Graphics::stroke(const Pen* pen, int shape, const RectF& rect, const PointF* points,
                        INT count, bool closed) {
    if (Status s = ready(); s != Ok)
        return fail(s);
    if (!pen)
        return fail(InvalidParameter);
    if (shape == kPath) {
        if (!points || count < 2)
            return fail(InvalidParameter);
        for (INT i = 0; i < count; ++i)
            if (!finite(points[i].X) || !finite(points[i].Y))
                return fail(InvalidParameter);
    } else if (!finiteRect(rect)) {
        return fail(InvalidParameter);
    } else if (shape == kEllipse && (rect.Width == 0 || rect.Height == 0)) {
        return Ok;
    }
    REAL m[6];
    world_.GetElements(m);
    const double scale = std::sqrt(std::fabs(double(m[0]) * m[3] - double(m[1]) * m[2]));
    const bool smooth =
        smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeHighQuality;

    if (!smooth && pen->width_ * scale <= 1.0) {
        // Stepped pixel by pixel through the transformed points.
        std::vector<PointF> device;
        const PointF* path = points;
        INT n = count;
        bool ring = closed;
        if (shape == kPath && !world_.IsIdentity()) {
            device.assign(points, points + count);
            world_.TransformPoints(device.data(), count);
        } else if (shape == kRectangle) {
            device = cornersOf(rect);
            world_.TransformPoints(device.data(), 4);
            ring = true;
        } else if (shape == kEllipse) {
            device = flatEllipse(m, rect);
            ring = true;
        }
        if (!device.empty() || shape != kPath) {
            path = device.data();
            n = INT(device.size());
        }
        const bool inRange = steppable(std::vector<PointF>(path, path + n));
        if (n >= 2 && inRange) {
            const Dashes dashes{pen->pattern_, pen->patternCount_, REAL(pen->width_ * scale),
                                pen->offset_};
            const Color c = pen->color_;
            const uint8_t colour[4] = {c.GetB(), c.GetG(), c.GetR(), c.GetA()};
            if (!dc_) {
                ImageData& d = *target_->d_;
                stepLines(path, n, ring, dashes, [&](int64_t px, int64_t py) {
                    if (px >= 0 && py >= 0 && px < d.width && py < d.height)
                        blendOver(d, int32_t(px), int32_t(py), colour);
                });
                return Ok;
            }
            PlatGdi::Target t;
            if (!PlatGdi::targetOf(dc_, &t))
                return fail(GenericError);
            RECT drawn{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            stepLines(path, n, ring, dashes, [&](int64_t px, int64_t py) {
                const int64_t tx = px + t.origin.x, ty = py + t.origin.y;
                for (const RECT& r : t.clip)
                    if (tx >= r.left && tx < r.right && ty >= r.top && ty < r.bottom) {
                        uint32_t* p = t.at(int(tx), int(ty));
                        *p = overPremultiplied(*p, colour);
                        drawn = RECT{std::min<LONG>(drawn.left, LONG(tx)),
                                     std::min<LONG>(drawn.top, LONG(ty)),
                                     std::max<LONG>(drawn.right, LONG(tx + 1)),
                                     std::max<LONG>(drawn.bottom, LONG(ty + 1))};
                        break;
                    }
            });
            if (drawn.left < drawn.right)
                PlatGdi::touched(t, drawn);
            return Ok;
        }
        if (n < 2)
            return Ok;
    }

    // Through cairo: anti-aliased, wide, or far outside any surface.
    const std::vector<PointF> outline =
        shape == kPath ? std::vector<PointF>(points, points + count) : cornersOf(rect);
    const double margin = pen->width_ * 5.0 * Drawing::stretchOf(m);
    Drawing::CairoDrawing drawing(Drawing::Target{targetImage(), dc_},
                                  Drawing::boxOf(m, outline.data(), INT(outline.size()), margin));
    if (drawing.status() != Ok)
        return fail(drawing.status());
    drawing.setWorld(m, true);
    cairo_t* cr = drawing.cr();
    if (!cr)
        return Ok;
    addShape(cr, shape, rect, points, count, closed);
    cairo_set_line_width(cr, pen->width_);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10.0);
    if (pen->patternCount_ > 0) {
        double dashes[16];
        for (INT i = 0; i < pen->patternCount_; ++i)
            dashes[i] = double(pen->pattern_[i]) * pen->width_;
        cairo_set_dash(cr, dashes, pen->patternCount_, double(pen->offset_) * pen->width_);
    }
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    setColour(cr, pen->color_);
    cairo_stroke(cr);
    return Ok;
}

Status Graphics::fillShape(const Brush* brush, int shape, const RectF& rect, const PointF* points,
                           INT count, FillMode mode) {
    if (Status s = ready(); s != Ok)
        return fail(s);
    if (!brush)
        return fail(InvalidParameter);
    if (shape == kPath) {
        if (!points || count < 1)
            return fail(InvalidParameter);
        for (INT i = 0; i < count; ++i)
            if (!finite(points[i].X) || !finite(points[i].Y))
                return fail(InvalidParameter);
        if (count < 3)
            return Ok;
    } else if (!finiteRect(rect)) {
        return fail(InvalidParameter);
    } else if (rect.Width == 0 || rect.Height == 0) {
        return Ok;
    }
    REAL m[6];
    world_.GetElements(m);
    const std::vector<PointF> outline =
        shape == kPath ? std::vector<PointF>(points, points + count) : cornersOf(rect);
    Drawing::CairoDrawing drawing(Drawing::Target{targetImage(), dc_},
                                  Drawing::boxOf(m, outline.data(), INT(outline.size()), 0));
    if (drawing.status() != Ok)
        return fail(drawing.status());
    drawing.setWorld(m, true);
    cairo_t* cr = drawing.cr();
    if (!cr)
        return Ok;
    addShape(cr, shape, rect, points, count, true);
    cairo_set_fill_rule(cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                    : CAIRO_FILL_RULE_EVEN_ODD);
    const bool smooth =
        smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeHighQuality;
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    setColour(cr, brush->color_);
    cairo_fill(cr);
    return Ok;
}

} // namespace Gdiplus
