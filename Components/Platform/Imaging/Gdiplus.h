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
/// type from the encoder list) with resolution and JPEG quality, and the
/// drawing surface (Graphics) on bitmaps and on device contexts: shapes,
/// images and text through cairo and pango, see Graphics below.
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
using ARGB = DWORD;
using UINT16 = uint16_t;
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

enum FillMode {
    FillModeAlternate = 0,
    FillModeWinding = 1,
};

/// Units of font sizes and source rectangles. Pixels, world and display
/// units are the same here (96 dots per inch).
enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

/// Style bits of fonts.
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

enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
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
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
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
    /// A new icon of the bitmap's pixels: a 32-bit top-down colour bitmap
    /// with straight alpha and an empty mask. The caller destroys it
    /// (DestroyIcon).
    Status GetHICON(HICON* icon);
};

/// A pen of one colour and width, in world units. Dashes are in multiples
/// of the width; caps are flat and joins mitred.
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

/// An affine transform of points as rows: x' = m11 x + m21 y + dx,
/// y' = m12 x + m22 y + dy. Prepending an operation makes it act first,
/// appending makes it act last.
class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    Status GetElements(REAL* elements) const; ///< six values: m11 m12 m21 m22 dx dy
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    Status Reset();
    Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    /// Degrees; positive turns from the x axis toward the y axis (clockwise
    /// on a surface whose y runs down).
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    /// InvalidParameter for a matrix that cannot be inverted.
    Status Invert();
    Status TransformPoints(PointF* points, INT count = 1) const;
    BOOL IsIdentity() const;
    REAL OffsetX() const { return m_[4]; }
    REAL OffsetY() const { return m_[5]; }

private:
    REAL m_[6] = {1, 0, 0, 1, 0, 0};
};

/// What fills shapes and text. Only solid colours exist here.
class Brush {
public:
    virtual ~Brush() = default;
    Status GetLastStatus() const { return Ok; }

protected:
    explicit Brush(const Color& color) : color_(color) {}
    friend class Graphics;
    Color color_;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : Brush(color) {}
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color);
};

class FontCollection;
class Graphics;

/// A font family by name. "Arial" stands for Liberation Sans (the same
/// metrics); any other name must be the name of an installed family (ASCII
/// case ignored): no nearest substitute is taken, a missing family has the
/// status FontFamilyNotFound. Design metrics are read from the font files:
/// cell ascent and descent are the faces' Windows ascent and descent, line
/// spacing adds the line gap of the horizontal header.
/// Threads: any; font look-ups are serialised.
class FontFamily {
public:
    FontFamily() = default;
    explicit FontFamily(const WCHAR* name, const FontCollection* collection = nullptr);
    /// The installed family's name (up to 31 characters and a terminator).
    Status GetFamilyName(WCHAR* name, WORD language = 0) const;
    BOOL IsAvailable() const { return !family_.empty(); }
    /// A style is available when a face of the family has it or a lighter
    /// face can be made bolder or slanted: a family whose only face is bold
    /// has no regular style.
    BOOL IsStyleAvailable(INT style) const;
    UINT16 GetEmHeight(INT style) const;
    UINT16 GetCellAscent(INT style) const;
    UINT16 GetCellDescent(INT style) const;
    UINT16 GetLineSpacing(INT style) const;
    Status GetLastStatus() const;

private:
    friend class Font;
    friend class FontCollection;
    std::string family_; ///< fontconfig's spelling; empty when not found
    mutable Status last_ = Ok;
};

/// The installed families, each once, sorted by name.
class FontCollection {
public:
    virtual ~FontCollection() = default;
    INT GetFamilyCount() const;
    Status GetFamilies(INT numSought, FontFamily* families, INT* numFound) const;
    Status GetLastStatus() const { return Ok; }
};

class InstalledFontCollection : public FontCollection {};

/// A font: a family, an em size in a unit, and style bits. A family that
/// is missing gives FontFamilyNotFound, a style the family cannot give
/// FontStyleNotFound; such a font is not available and draws nothing.
class Font {
public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular,
         Unit unit = UnitPoint);
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         const FontCollection* collection = nullptr);
    /// The font selected into the context, as GDI uses it; the size in
    /// pixels.
    explicit Font(HDC dc);
    Font(HDC dc, HFONT font);
    Font(HDC dc, const LOGFONTW* logFont);
    Status GetFamily(FontFamily* family) const;
    REAL GetSize() const { return size_; }
    INT GetStyle() const { return style_; }
    Unit GetUnit() const { return unit_; }
    /// The line spacing in pixels at `dpi` dots per inch.
    REAL GetHeight(REAL dpi) const;
    REAL GetHeight(const Graphics* graphics) const;
    BOOL IsAvailable() const { return !family_.empty() && status_ == Ok; }
    Status GetLastStatus() const;

private:
    friend class Graphics;
    void init(const std::string& family, REAL size, INT style, Unit unit);
    /// The em height in pixels at `dpi`.
    double emPixels(double dpi) const;
    std::string family_;
    REAL size_ = 0;
    INT style_ = FontStyleRegular;
    Unit unit_ = UnitPoint;
    Status status_ = Ok;
    mutable Status last_ = Ok;
};

/// How text is placed in its layout rectangle or at its origin.
/// Alignment runs along the lines, line alignment across them. Unless the
/// format is the typographic one, a sixth of the em is kept free at the
/// start and end of each line, and trailing spaces are not measured.
class StringFormat {
public:
    explicit StringFormat(INT formatFlags = 0, WORD language = 0);
    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return alignment_; }
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return lineAlignment_; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return trimming_; }
    Status SetFormatFlags(INT flags);
    INT GetFormatFlags() const { return flags_; }

private:
    friend class Graphics;
    StringAlignment alignment_ = StringAlignmentNear;
    StringAlignment lineAlignment_ = StringAlignmentNear;
    StringTrimming trimming_ = StringTrimmingCharacter;
    INT flags_ = 0;
    bool typographic_ = false;
};

class ImageAttributes;

/// Drawing into a bitmap or through a device context (a window's, a memory
/// context over a DIB section, the context a bitmap's Graphics lends).
///
/// Pixels are written premultiplied, source over, with coverage alpha:
/// anti-aliased edges over a clear target leave partly transparent pixels.
/// Bitmaps in other formats are converted on the way in and out; pixels a
/// drawing does not change keep their bytes.
///
/// Coordinates pass through the world transform; pixel centres lie on
/// whole coordinates for shapes and text, while images cover whole pixels
/// (an image drawn at (x, y) in its own size copies it pixel for pixel).
/// Smoothing modes AntiAlias and HighQuality anti-alias edges; the other
/// modes draw aliased. Aliased lines of one pixel (the selection outline's
/// dashes) are stepped pixel by pixel with the dash pattern running on
/// along the path across vertices, and include the end point of an open
/// line. Images are stretched by nearest pixel. Text is laid out by pango
/// with the fonts of FontFamily, lines one line spacing apart.
/// Threads: one at a time.
class Graphics {
public:
    explicit Graphics(Image* image);
    explicit Graphics(HDC dc);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    static Graphics* FromImage(Image* image);
    static Graphics* FromHDC(HDC dc);

    /// A context drawing into the target. For a bitmap it is a memory
    /// context over a copy of the pixels, which go back into the bitmap at
    /// ReleaseHDC (only the pixels that changed); until then the Graphics
    /// refuses to draw (ObjectBusy). For a context it is that context.
    HDC GetHDC();
    void ReleaseHDC(HDC dc);

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return textHint_; }
    REAL GetDpiX() const { return 96.0f; }
    REAL GetDpiY() const { return 96.0f; }

    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    /// Every pixel (of a context: within its clip) becomes the colour.
    Status Clear(const Color& color);

    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    Status DrawImage(Image* image, const Rect& rect);
    Status DrawImage(Image* image, const RectF& rect);
    /// The source rectangle at its own size; only UnitPixel.
    Status DrawImage(Image* image, INT x, INT y, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                     Unit srcUnit);
    Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth,
                     INT srcHeight, Unit srcUnit, const ImageAttributes* attributes = nullptr);
    Status DrawImage(Image* image, const RectF& dest, REAL srcX, REAL srcY, REAL srcWidth,
                     REAL srcHeight, Unit srcUnit, const ImageAttributes* attributes = nullptr);

    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b);
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, const Rect& rect);
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, const Rect& rect);

    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, const Rect& rect);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, const Rect& rect);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count,
                       FillMode fillMode = FillModeAlternate);

    /// Text in a layout rectangle: wrapped at its width (unless NoWrap) and
    /// clipped to it (unless NoClip); a width or height of 0 leaves that
    /// direction unbounded. `length` -1: up to the terminator.
    Status DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                      const StringFormat* format, const Brush* brush);
    /// Text at an origin, unwrapped; the alignments place it before, around
    /// or after the origin.
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const Brush* brush);
    /// The box the text takes as DrawString would place it: the lines'
    /// widths with the free space at their ends, by the number of lines
    /// times the line spacing.
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                         const StringFormat* format, RectF* bounds, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                         RectF* bounds) const;
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* bounds) const;
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                         RectF* bounds) const;

    Status GetLastStatus() const;

private:
    struct LentDc;
    Status ready() const;
    ImageData* targetImage() const;
    Status stroke(const Pen* pen, int shape, const RectF& rect, const PointF* points, INT count,
                  bool closed);
    Status fillShape(const Brush* brush, int shape, const RectF& rect, const PointF* points,
                     INT count, FillMode mode);
    Status image(Image* image, const RectF& dest, const RectF& source);
    Status text(const WCHAR* text, INT length, const Font* font, const RectF& layout, bool point,
                const StringFormat* format, const Brush* brush, RectF* bounds,
                INT* codepointsFitted, INT* linesFilled) const;
    Status fail(Status status) const;

    Image* target_ = nullptr;
    HDC dc_ = nullptr;
    LentDc* lent_ = nullptr;
    Matrix world_;
    SmoothingMode smoothing_ = SmoothingModeDefault;
    TextRenderingHint textHint_ = TextRenderingHintSystemDefault;
    mutable Status last_ = Ok;
};

} // namespace Gdiplus
