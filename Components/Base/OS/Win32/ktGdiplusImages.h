#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Imaging/Gdiplus.h"

struct BridgeImageInfo;

/// Pixels between the image codec service's bitmaps and paint-core images,
/// pictures of the program's DATA resources, encoders by MIME type and the
/// two clipboard image formats: CF_TIFF (6, a complete TIFF file) and CF_DIB
/// (8, a packed device-independent bitmap).
///
/// Paint-core images here are 8-bit, 4-channel, interleaved in-memory
/// images whose row 0 is the bottom row of the picture; bitmaps run from the
/// top row down, so every conversion reverses the row order. The bytes of a
/// pixel (blue, green, red, alpha) are copied unchanged: the bitmap is
/// locked in the form the paint-core image holds and any conversion is left
/// to the codec service.
///
/// When decoding fails with OutOfMemory or InvalidParameter the picture is
/// decoded again by the bridge program in a process of its own; any other
/// failure (a missing file, an unknown format) gives null at once.
///
/// Nothing here shows or logs anything: failures are null images or null
/// handles, and callers decide what the user sees.
/// Threads: the conversions share no state and run on any thread; start-up
/// and shut-down of the codec service belong to the UI thread.

/// Starts the codec service on the first call (later calls only count).
Gdiplus::Status gdiplusStartup();
/// Stops it when the count of starts drops to 0.
void gdiplusShutdown();

// Conversions between images.

/// A new 32-bit ARGB bitmap of the image's size; the image's row 0 becomes
/// the bitmap's last row. Null for a null or empty image, one that is not
/// an 8-bit 4-channel in-memory image, or when the lock fails.
Gdiplus::Bitmap* ilImageToGdiplusBitmap(ilImage* image, bool premultiplied);
/// The image as a paint-core image (premultiplied when asked, and always
/// for PNG), with its format name and resolution when asked for; decoded by
/// the bridge program from `path` when the codec service ran out of memory
/// or refused a parameter, unless `noBridge` or `path` is empty (an image
/// from memory). Null when nothing could be decoded.
ilImageRef loadImageWithGdiplus(Gdiplus::Image* image, const ktString::IString& path,
                                ktString::CString* formatName, BridgeImageInfo* info, bool noBridge,
                                bool premultiplied);
/// "BMP", "JPEG", "PNG", "GIF" or "TIFF" by the image's raw format; empty
/// for any other.
ktString::IString gdiplusFormatName(Gdiplus::Image* image);
/// The bitmap drawn over transparent black into a new DIB section; null on
/// failure.
HBITMAP gdiplusBitmapToHBITMAP(Gdiplus::Bitmap* bitmap);
/// Multiplies blue, green and red of every pixel of a 32-bit bitmap by its
/// alpha / 255, truncating; other depths are left alone.
void premultiplyHBITMAP(HBITMAP bitmap);

// Resources and streams.

/// A new moveable block holding a copy of the resource (type "DATA" when
/// `type` is null; the program's module when `module` is null). Null when
/// the resource is missing or empty or memory cannot be had; the caller
/// frees the block.
HGLOBAL loadResourceData(HMODULE module, const char16_t* name, const char16_t* type);
/// The block decoded through a stream (the block is not freed with it).
/// Null only when no stream or bitmap could be made; a failed decode gives a
/// bitmap whose last status tells why.
Gdiplus::Bitmap* gdiplusBitmapFromHGlobal(HGLOBAL block);
/// The resource decoded and drawn into a new 32-bit ARGB bitmap of its
/// size; null when it is missing or cannot be decoded.
Gdiplus::Bitmap* loadImageFromResource(const char16_t* name, const char16_t* type, HMODULE module);
HBITMAP loadResourceHBITMAP(const char16_t* name, const char16_t* type, HMODULE module);
/// The resource as a paint-core image with straight alpha.
ilImageRef loadImageFromResourceAsIlImage(const char16_t* name, const char16_t* type,
                                          HMODULE module);
/// The index of the first encoder whose MIME type equals `mimeType` exactly
/// (letter case counts), with its identifier; -1 when none matches.
int encoderClsidForMimeType(const char16_t* mimeType, CLSID& out);
/// The first installed encoder of the image format (`ImageFormatPNG`, ...):
/// true with its CLSID; false when the encoders cannot be listed or none
/// writes that format.
bool encoderClsidForFormat(const GUID& format, CLSID& out);

// Clipboard formats (other format numbers give null).

/// CF_TIFF: the image's premultiplied pixels saved unchanged as TIFF with
/// associated alpha; CF_DIB: `ilImageToHDIB`.
HGLOBAL ilImageToClipboardData(int format, ilImage* image);
/// A moveable block of a 40-byte header (width, +height so the rows run
/// bottom-up, 1 plane, 32 bits, BI_RGB, other fields 0) and the image's
/// rows from row 0, copied unchanged. Null when the image has no 8-bit
/// 4-channel pixel memory.
HGLOBAL ilImageToHDIB(ilImage* image);
/// CF_TIFF: the bitmap encoded as TIFF into a new block; CF_DIB:
/// `gdiplusBitmapToDIB`. Null (and no block left behind) on failure.
HGLOBAL gdiplusBitmapToClipboardData(int format, Gdiplus::Bitmap* bitmap);
/// A packed 24-bit top-down DIB (height -h), rows padded to 4 bytes.
HGLOBAL gdiplusBitmapToDIB(Gdiplus::Bitmap* bitmap);
/// CF_TIFF: the block decoded with straight alpha, or with its pixels as
/// they are when its alpha is associated; CF_DIB: `ilImageFromHDIB`.
ilImageRef ilImageFromClipboardData(int format, HGLOBAL block);
/// A packed DIB from the clipboard or a peer. Every header field is checked
/// against the block's size before a pixel is read; a block that fails is
/// refused (null) and `refusal`, when given, says why (DibCheck::Ok when
/// the failure lay elsewhere).
ilImageRef ilImageFromHDIB(HGLOBAL block, DibCheck* refusal = nullptr);

// Image files.

/// A PNG, JPEG, BMP, GIF or flat TIFF file as a premultiplied paint-core
/// image, with the bridge program as the fallback.
ilImageRef loadImageFileWithGdiplus(const ktString::IString& path, ktString::CString* formatName,
                                    BridgeImageInfo* info, bool noBridge);
