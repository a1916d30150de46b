#pragma once

#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/OS/ktOSPrivateFile.h"

/// The three operations of the bridge program, on the codec service. Each
/// takes the checked request and writes the reply only on success; false
/// reports any failure (what the operation made is removed again).
///
/// - `bridgeOpenFromFile` decodes `imagePath` into a new raw pixel file
///   ("KLV" name in the private temporary folder): height rows of width x 4
///   bytes, bottom row first, blue, green, red, alpha; premultiplied for a
///   PNG file, straight for every other format. Reply: pixel path, size,
///   4 bytes per pixel, resolution in dots per inch, format name. An image
///   larger than the client takes fails.
/// - `bridgeSaveToFile` encodes the raw pixel file of the request (opened
///   and checked by the caller) into `imagePath` with the encoder of
///   `formatName` ("BMP", "JPEG", "PNG", "GIF", "TIFF", exactly), the
///   request's quality when given and its resolution (unit 2 inch, 3
///   centimetre). The pixel file must hold exactly width x height x 4 bytes.
///   Reply: the request's width, height and bytes per pixel.
/// - `bridgeGetSize` measures `imagePath`. Reply: size, 4 bytes per pixel,
///   resolution.
/// Threads: the caller's; the codec service must have been started.

bool bridgeOpenFromFile(const BridgeRecord& request, BridgeRecord& reply);
bool bridgeSaveToFile(const BridgeRecord& request, BridgeRecord& reply, ktOS::PrivateFile& pixels);
bool bridgeGetSize(const BridgeRecord& request, BridgeRecord& reply);

/// The resolution a save sets, in dots per inch, from the request's unit and
/// values; 0 for none (another unit, or a value that is not a finite number
/// single precision can hold).
double bridgeSaveResolution(int32_t unit, double value);
