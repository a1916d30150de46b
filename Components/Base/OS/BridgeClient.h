#pragma once

#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

/// The client of the bridge program: the drawing program's way to decode,
/// encode or measure an image in a process of its own when decoding in its
/// own process fails. One request runs the bridge program once: the request
/// is written to a temporary file, the program "QuillmereBridge" in the
/// program folder is started with the arguments "/file" and that file's
/// path (an argument vector, never a shell), it writes its reply to the
/// reply file named in the request, and the client reads the reply and
/// removes the temporary files.
///
/// Temporary files are made with `ktOS::makeTempFilename` (prefix "KLV",
/// extension "tmp") in the private temporary folder. Raw pixel files hold
/// `height` rows of `width` x 4 bytes, bottom row first, each pixel in the
/// memory order blue, green, red, alpha, copied unchanged into and out of
/// paint-core images.
///
/// A bridge program that has not ended after the time-out is killed (with
/// whatever it started) and the request fails.
///
/// Failures are reported only as false or a null image; nothing is shown or
/// logged here.
/// Threads: any thread; the calls block until the bridge program ends and
/// share no state apart from the settings below, which are meant to be set
/// at start-up (or by tests) before requests run.

/// Default time-out of one run of the bridge program, in milliseconds.
inline constexpr int kBridgeDefaultTimeoutMs = 120000;
/// The largest image the client accepts from a reply: at most this many
/// pixels per side and in total.
inline constexpr int kBridgeMaxSide = 30000;
inline constexpr int64_t kBridgeMaxPixels = 40960000;
/// Rows per band when a decoded image is read from its raw pixel file.
inline constexpr int kBridgeBandRows = 256;

/// The bridge program: the set path when one was set, else "QuillmereBridge"
/// in the folder of the running program.
ktString::IString bridgeExecutablePath();
/// Points the client at another bridge program; an empty path restores the
/// program folder's.
void setBridgeExecutablePath(const ktString::IString& path);
/// The time-out of one run in milliseconds (at least 1).
int bridgeTimeout();
void setBridgeTimeout(int milliseconds);

/// The image that receives a decoded picture band by band. The default
/// makes an in-memory 8-bit, 4-channel interleaved image of the full size,
/// whose data bounds are that size. Answers null when no image can be made.
using BridgeImageFactory = ilImage* (*)(int width, int height);
ilImage* newBridgeImage(int width, int height);
/// Replaces the factory (null restores the default).
void setBridgeImageFactory(BridgeImageFactory factory);

/// Writes the record's 1800 bytes to the file (created or emptied); true
/// only when all of them were written.
bool writeBridgeRecord(const BridgeRecord& record, const ktString::IString& path);
/// Reads 1800 bytes of a regular file (opened without blocking); true only
/// when that many were read.
bool readBridgeRecord(const ktString::IString& path, BridgeRecord& record);

/// One run of the bridge program with the request; the reply is read from
/// the request's reply path. For "SaveToFile" and "SaveToClipboard" the
/// reply must repeat the request's width, height and bytes per pixel. The
/// request file is always removed; the reply file and any pixel file are
/// left to the caller.
bool runBridgeRequest(const BridgeRecord& request, BridgeRecord& reply);

/// The size of an image file; width and height are written only on
/// success.
bool requestImageSize(const ktString::IString& imagePath, int& width, int& height);

/// Decodes an image file. `info` may be null; when given, it goes with the
/// request and receives the reply's 40 bytes once the pixels have been
/// read. The reply's pixel file is read only when it lies in the private
/// temporary folder under a "KLV" name (no symbolic link), holds exactly 4
/// bytes per pixel and an image of at most `kBridgeMaxSide` per side and
/// `kBridgeMaxPixels` in all; a reply that fails those checks gives null
/// and no file it names is touched.
/// `formatName` (optional) receives the reply's format name ("PNG", "BMP",
/// ...; the reply's pixels are premultiplied for "PNG" only).
ilImageRef requestOpenImage(const ktString::IString& imagePath, BridgeImageInfo* info,
                            ktString::CString* formatName = nullptr);
/// The second half of `requestOpenImage`: the image of a reply to
/// "OpenFromFile", read from the pixel file it names under the same checks
/// (a refused file is never touched; one of ours is removed once read or
/// found of the wrong size). `info`, when given, receives the reply's 40
/// bytes on success.
ilImageRef imageFromBridgeReply(const BridgeRecord& reply, BridgeImageInfo* info,
                                ktString::CString* formatName = nullptr);

/// Encodes an 8-bit, 4-channel in-memory image into the file in the format
/// "BMP", "JPEG", "PNG", "GIF" or "TIFF" (locale encoding). `options` may be
/// null. False for an image of another channel count or without a pixel
/// buffer.
bool requestSaveImage(ilImage* image, const ktString::IString& targetPath,
                      const ktString::CString& formatName, const BridgeImageInfo* options);
