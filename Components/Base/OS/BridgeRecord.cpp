/*
 * Fills and reads the fixed-size text fields and image facts of a block that is exchanged as raw
 * bytes. The text setters share setField and the text getters share fieldText. Both rely on being
 * passed the capacity the field was declared with, since a bare pointer does not carry it.
 */
#include "Components/Base/OS/BridgeRecord.h"

#include <cstring>

using ktString::IString;

namespace {

// Copies the text with its terminator and zeroes the rest of the field; a
// text that leaves no room for the terminator empties the field instead.
bool setField(char16_t* field, int capacity, const IString& text) {
    // Clearing comes before the length test, so a refused text also wipes the earlier value. The
    // zeroes supply the terminator that the copy below leaves out.
    std::memset(field, 0, sizeof(char16_t) * static_cast<std::size_t>(capacity));
    const uint32_t length = text.length();
    // Equality is refused because the terminator needs a unit: with a capacity of 50, a length of
    // 49 fits and 50 does not.
    if (length >= static_cast<uint32_t>(capacity))
        return false;
    std::memcpy(field, text.asWChar(), sizeof(char16_t) * length);
    return true;
}

IString fieldText(const char16_t* field, int capacity) {
    uint32_t length = 0;
    // The bound is tested before the unit is read, so a full field without a zero stops at its
    // capacity.
    while (length < static_cast<uint32_t>(capacity) && field[length] != 0)
        ++length;
    return IString(field, length);
}

} // namespace

BridgeImageInfo::BridgeImageInfo() {
    // clear leaves the reserved bytes alone, so they are zeroed here.
    std::memset(reserved, 0, sizeof reserved);
    clear();
}

void BridgeImageInfo::clear() {
    width = 0;
    height = 0;
    bytesPerPixel = 0;
    qualityGiven = 0;
    quality = 0;
    resolutionUnit = 0;
    xResolution = 0.0;
    yResolution = 0.0;
}

void BridgeImageInfo::setSize(int w, int h) {
    width = w;
    height = h;
}

void BridgeImageInfo::setBytesPerPixel(int bytes) {
    bytesPerPixel = bytes;
}

void BridgeImageInfo::setQuality(bool given, int value) {
    qualityGiven = given ? 1 : 0;
    quality = value;
}

void BridgeImageInfo::setResolution(double x, double y) {
    xResolution = x;
    yResolution = y;
}

void BridgeImageInfo::setResolutionUnit(int unit) {
    resolutionUnit = unit;
}

// info is already cleared by its own constructor when this body runs, so only the text arrays
// remain.
BridgeRecord::BridgeRecord() {
    std::memset(command, 0, sizeof command);
    std::memset(formatName, 0, sizeof formatName);
    std::memset(replyPath, 0, sizeof replyPath);
    std::memset(pixelPath, 0, sizeof pixelPath);
    std::memset(imagePath, 0, sizeof imagePath);
}

bool BridgeRecord::setCommand(const IString& text) {
    return setField(command, kShortTextUnits, text);
}

bool BridgeRecord::setFormatName(const IString& text) {
    return setField(formatName, kShortTextUnits, text);
}

bool BridgeRecord::setReplyPath(const IString& text) {
    return setField(replyPath, kPathUnits, text);
}

bool BridgeRecord::setPixelPath(const IString& text) {
    return setField(pixelPath, kPathUnits, text);
}

bool BridgeRecord::setImagePath(const IString& text) {
    return setField(imagePath, kPathUnits, text);
}

IString BridgeRecord::commandText() const {
    return fieldText(command, kShortTextUnits);
}

IString BridgeRecord::formatNameText() const {
    return fieldText(formatName, kShortTextUnits);
}

IString BridgeRecord::replyPathText() const {
    return fieldText(replyPath, kPathUnits);
}

IString BridgeRecord::pixelPathText() const {
    return fieldText(pixelPath, kPathUnits);
}

IString BridgeRecord::imagePathText() const {
    return fieldText(imagePath, kPathUnits);
}
