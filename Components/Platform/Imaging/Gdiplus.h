#pragma once

#include <cstdint>
#include <string>

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GlobalMemory/HGlobalStream.h"

/// The image codec service, shaped as the program's code uses it: bitmaps
/// decoded from files, streams and DIBs, locked for reading and writing in
/// 24- and 32-bit formats, encoded by encoder identifier (chosen by MIME
/// type from the encoder list) with resolution and JPEG quality, and a small
/// drawing surface (image copies and aliased, dashed lines).
///
/// Codecs: PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib, encoded through
/// our own colour quantiser), TIFF (libtiff), BMP (our own, every DIB form
/// of PackedDib.h). Decoding takes the first image (frame, page) of a file.
///
/// Statuses, as callers rely on them:
/// - a file that cannot be opened: FileNotFound (missing) or AccessDenied;
/// - bytes of no known format: UnknownImageFormat;
/// - corrupt or truncated data of a known format: GenericError;
/// - pixel memory that cannot be had, or an image larger than the decode
///   limit (1 GiB of 32-bit pixels by default): OutOfMemory;
/// - bad arguments (sizes, rectangles, formats, encoder parameters):
///   InvalidParameter.
/// OutOfMemory and InvalidParameter are the statuses on which callers try
/// again out of process; the test hooks in ImagingTestHooks.h force them.
///
/// Pixels are held as 32-bit blue, green, red, alpha words, straight or
/// premultiplied as the bitmap was made; locking in another format
/// converts (premultiplying rounds to nearest).
///
/// Threads: objects belong to one thread at a time; distinct objects may be
/// used on distinct threads.

/// Pixel formats, at global scope as the calling code names them: bits
/// 8-15 hold the bits per pixel.
using PixelFormat = INT;
inline constexpr PixelFormat PixelFormatIndexed = 0x00010000;
inline constexpr PixelFormat PixelFormatAlpha = 0x00040000;
inline constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
inline constexpr PixelFormat PixelFormatUndefined = 0;
inline constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
inline constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
inline constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
inline constexpr PixelFormat PixelFormat16bppRGB555 = 0x00021005;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

inline constexpr UINT GetPixelFormatSize(PixelFormat format) {
    return (static_cast<UINT>(format) >> 8) & 0xFF;
}

struct LOGFONTW;

namespace Gdiplus {

using REAL = float;
using UINT16 = uint16_t;
using ARGB = DWORD;
using ::PixelFormat;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};

enum ImageLockMode {
    ImageLockModeRead = 1,
    ImageLockModeWrite = 2,
    ImageLockModeUserInputBuf = 4,
};

enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

enum EncoderParameterValueType {
    EncoderParameterValueTypeByte = 1,
    EncoderParameterValueTypeASCII = 2,
    EncoderParameterValueTypeShort = 3,
    EncoderParameterValueTypeLong = 4,
};

struct Rect {
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
};

struct PointF {
    REAL X = 0;
    REAL Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
};

struct RectF {
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
};

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum StringAlignment {
    StringAlignmentNear = 0,
    StringAlignmentCenter = 1,
    StringAlignmentFar = 2,
};

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum MatrixOrder {
    MatrixOrderPrepend = 0,
    MatrixOrderAppend = 1,
};

/// A colour as one word: alpha in bits 24-31, then red, green, blue.
class Color {
public:
    Color() = default;
    Color(ARGB argb) : argb_(argb) {}
    Color(BYTE r, BYTE g, BYTE b) : Color(255, r, g, b) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b)
        : argb_((DWORD(a) << 24) | (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b)) {}
    ARGB GetValue() const { return argb_; }
    BYTE GetA() const { return BYTE(argb_ >> 24); }
    BYTE GetR() const { return BYTE(argb_ >> 16); }
    BYTE GetG() const { return BYTE(argb_ >> 8); }
    BYTE GetB() const { return BYTE(argb_); }

private:
    ARGB argb_ = 0xFF000000;
};

/// The memory of a lock: rows of Stride bytes from Scan0 (a negative stride
/// walks upward), in the locked format.
struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    Gdiplus::PixelFormat PixelFormat = 0;
    void* Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};

/// One installed encoder. The texts are static and stay valid.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName = nullptr;
    const WCHAR* DllName = nullptr;
    const WCHAR* FormatDescription = nullptr;
    const WCHAR* FilenameExtension = nullptr;
    const WCHAR* MimeType = nullptr;
    DWORD Flags = 0;
    DWORD Version = 0;
    DWORD SigCount = 0;
    DWORD SigSize = 0;
    const BYTE* SigPattern = nullptr;
    const BYTE* SigMask = nullptr;
};

struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues = 0;
    ULONG Type = 0;
    void* Value = nullptr;
};

/// A count followed by that many parameters (callers allocate room for
/// more than one).
struct EncoderParameters {
    UINT Count = 0;
    EncoderParameter Parameter[1];
};

// Raw formats of decoded images (MemoryBMP: made in memory or from a DIB)
// and the one encoder parameter understood.
extern const GUID ImageFormatMemoryBMP;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
/// Long, 0-100; JPEG only (other encoders ignore it).
extern const GUID EncoderQuality;

struct GdiplusStartupInput {
    uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

/// Starts the service (nothing to set up here but the version check: only
/// version 1 is known). The token goes back to GdiplusShutdown.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

/// The encoders in the customary order: BMP, JPEG, GIF, TIFF, PNG, with
/// MIME types "image/bmp", "image/jpeg", "image/gif", "image/tiff",
/// "image/png". `size` is the bytes the caller gives GetImageEncoders.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

struct ImageData; // the private state of an image

/// A decoded or created image. An image whose making failed has size 0 and
/// keeps the failure as its last status.
class Image {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    /// Never null: a failed decode gives an image whose last status says why.
    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);

    UINT GetWidth();
    UINT GetHeight();
    Gdiplus::PixelFormat GetPixelFormat();
    Status GetRawFormat(GUID* format);
    /// Dots per inch; 96 when the file names none.
    REAL GetHorizontalResolution();
    REAL GetVerticalResolution();

    /// Encodes with the encoder of that identifier. The file is written
    /// only when encoding succeeded.
    Status Save(const WCHAR* filename, const CLSID* encoder,
                const EncoderParameters* params = nullptr);
    /// Writes the encoded bytes at the stream's position.
    Status Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params = nullptr);

    /// The status of the last call that failed, then Ok again.
    Status GetLastStatus() const;

protected:
    Image();
    Status setStatus(Status status) const;

    ImageData* d_;
    friend class Graphics;
};

class Bitmap : public Image {
public:
    Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    /// Zeroed pixels (transparent black); formats 24bppRGB, 32bppRGB,
    /// 32bppARGB and 32bppPARGB. Width and height from 1 up.
    Bitmap(INT width, INT height, Gdiplus::PixelFormat format = PixelFormat32bppARGB);
    /// Over the caller's pixels (not owned, used in place): 32-bit formats,
    /// rows of `stride` bytes (negative: bottom-up memory) from scan0.
    Bitmap(INT width, INT height, INT stride, Gdiplus::PixelFormat format, BYTE* scan0);
    /// A copy of a DIB's pixels. The caller vouches that the header, its
    /// colour table and the rows it describes are readable; use
    /// platCheckPackedDib on a block of known size first.
    Bitmap(const BITMAPINFO* info, void* bits);

    static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromBITMAPINFO(const BITMAPINFO* info, void* bits);

    /// Locks a rectangle (null: the whole bitmap) for reading and/or
    /// writing in 24bppRGB, 32bppRGB, 32bppARGB or 32bppPARGB. With
    /// ImageLockModeUserInputBuf the caller's Scan0 and Stride in `data`
    /// are used. One lock at a time (WrongState).
    Status LockBits(const Rect* rect, UINT flags, Gdiplus::PixelFormat format, BitmapData* data);
    /// Ends the lock; written pixels are converted into the bitmap.
    Status UnlockBits(BitmapData* data);

    Status GetPixel(INT x, INT y, Color* color);
    Status SetPixel(INT x, INT y, const Color& color);
    Status SetResolution(REAL xdpi, REAL ydpi);

    /// A new 32-bit bottom-up DIB section holding the bitmap drawn over the
    /// background colour (premultiplied: over transparent black the result
    /// is the premultiplied image). The caller deletes it.
    Status GetHBITMAP(const Color& background, HBITMAP* out);
};

/// A pen of one colour and width. Dashes are in multiples of the width.
class Pen {
public:
    explicit Pen(const Color& color, REAL width = 1.0f);
    Status SetDashPattern(const REAL* pattern, INT count);
    Status SetDashOffset(REAL offset);
    Status SetDashStyle(DashStyle style);
    Color GetColor() const { return color_; }
    REAL GetWidth() const { return width_; }

private:
    friend class Graphics;
    Color color_;
    REAL width_ = 1.0f;
    REAL offset_ = 0.0f;
    REAL pattern_[16] = {};
    INT patternCount_ = 0; ///< 0: solid
};

/// An affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    /// Degrees, clockwise on a y-down surface.
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status Multiply(const Matrix* other, MatrixOrder order = MatrixOrderPrepend);
    Status GetElements(REAL* elements) const;
    Status Reset();

private:
    REAL m_[6] = {1, 0, 0, 1, 0, 0};
};

class Brush {
public:
    virtual ~Brush() = default;
    Color GetColorValue() const { return color_; }

protected:
    explicit Brush(const Color& color) : color_(color) {}
    Color color_;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : Brush(color) {}
    Status GetColor(Color* color) const;
};

/// A font family by name, resolved as the GDI module resolves face names
/// ("Arial" is Liberation Sans; other families must exist under their own
/// name). A family that is not there has the status FontFamilyNotFound.
/// Design metrics come from the font files.
class FontFamily {
public:
    FontFamily() = default;
    explicit FontFamily(const WCHAR* name, const void* collection = nullptr);
    Status GetFamilyName(WCHAR* name, WORD language = 0) const;
    UINT16 GetEmHeight(INT style) const;
    UINT16 GetCellAscent(INT style) const;
    UINT16 GetCellDescent(INT style) const;
    UINT16 GetLineSpacing(INT style) const;
    BOOL IsStyleAvailable(INT style) const;
    BOOL IsAvailable() const { return !family_.empty(); }
    Status GetLastStatus() const;

private:
    friend class Font;
    friend class Graphics;
    std::u16string name_;
    std::string family_; ///< fontconfig's family; empty when not found
    mutable Status last_ = Ok;
};

/// A font: family, size, style bits and unit. A style the family cannot
/// give (a bold-only family asked for its regular face) has the status
/// FontStyleNotFound; bold and italic are made from a regular face when
/// the family has no such face.
class Font {
public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular,
         Unit unit = UnitPoint);
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular,
         Unit unit = UnitPoint, const void* collection = nullptr);
    /// The font a GDI font stands for, its size in pixels.
    Font(HDC dc, HFONT font);
    Font(HDC dc, const LOGFONTW* logFont);
    Status GetFamily(FontFamily* family) const;
    REAL GetSize() const { return size_; }
    INT GetStyle() const { return style_; }
    Unit GetUnit() const { return unit_; }
    /// The line spacing in pixels at that resolution.
    REAL GetHeight(REAL dpi) const;
    BOOL IsAvailable() const { return last_ == Ok || !family_.family_.empty(); }
    Status GetLastStatus() const;

private:
    friend class Graphics;
    void init(const FontFamily& family, REAL emSize, INT style, Unit unit);
    /// The em size in pixels at 96 dots per inch.
    double emPixels() const;
    FontFamily family_;
    REAL size_ = 0;
    INT style_ = FontStyleRegular;
    Unit unit_ = UnitPoint;
    mutable Status last_ = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT flags = 0, WORD language = 0);
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return align_; }
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return lineAlign_; }

private:
    StringAlignment align_ = StringAlignmentNear;
    StringAlignment lineAlign_ = StringAlignmentNear;
};

/// Drawing into a bitmap or through a device context.
///
/// On a bitmap: lines are drawn aliased one pixel wide whatever the
/// smoothing mode and pen width; dashes follow the path across vertices.
/// Images are drawn source-over, stretched by nearest pixel. Shapes, fills,
/// strings and transforms need a device context.
///
/// Through a device context (its pixels, as the GDI module addresses them,
/// taken as premultiplied blue, green, red, alpha): everything is drawn
/// source-over through the world transform, pixel centres at whole
/// coordinates (a one-pixel line at y = 5 covers row 5; a filled
/// rectangle's anti-aliased edges half cover their pixels), anti-aliased with
/// SmoothingModeHighQuality or SmoothingModeAntiAlias, aliased otherwise;
/// pens have their width and dash pattern, strings are laid out by pango
/// with the font's design metrics: a line is the font's line spacing high,
/// and a measured box has one sixth of the em size of room on each side.
class Graphics {
public:
    explicit Graphics(Image* image);
    explicit Graphics(HDC dc);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    static Graphics* FromImage(Image* image);
    static Graphics* FromHDC(HDC dc);

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return hint_; }
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    Status Clear(const Color& color);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count);
    /// The string in the layout rectangle, aligned as the format says.
    Status DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                      const StringFormat* format, const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    /// The box the string takes at the origin (aligned as the format says:
    /// the origin is its left, middle or right), in world coordinates.
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* bounds) const;
    Status GetLastStatus() const;

private:
    Status polyline(const Pen* pen, const PointF* points, INT count, bool closed);
    Status shapeOnDc(const Pen* pen, const Brush* brush, const PointF* points, INT count,
                     bool closed, bool ellipse);
    Status imageOnDc(Image* image, INT x, INT y, INT width, INT height);
    Status stringOnDc(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                      const StringFormat* format, const Brush* brush);
    Image* target_ = nullptr;
    HDC dc_ = nullptr;
    SmoothingMode smoothing_ = SmoothingModeDefault;
    TextRenderingHint hint_ = TextRenderingHintSystemDefault;
    Matrix transform_;
    mutable Status last_ = Ok;
};

} // namespace Gdiplus
