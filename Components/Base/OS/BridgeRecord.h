#pragma once

#include "Components/Base/Utility/ktString.h"

#include <bit>
#include <cstddef>
#include <cstdint>

/// The image facts that travel with a bridge request or reply: size, bytes
/// per pixel, encoder quality and resolution. Callers also pass it alone as
/// an options and result block. Its 40 bytes are the first 40 bytes of a
/// `BridgeRecord`, laid out as the bridge program reads them (little-endian,
/// no padding other than the three reserved bytes).
/// Threads: a plain value.
struct BridgeImageInfo {
    /// Cleared, as `clear` leaves it (the reserved bytes too).
    BridgeImageInfo();

    /// Size, bytes per pixel, quality flag and value, resolution unit and
    /// both resolutions to 0.
    void clear();
    void setSize(int width, int height);
    void setBytesPerPixel(int bytes);
    void setQuality(bool given, int quality);
    void setResolution(double x, double y);
    /// 2 = dots per inch, 3 = dots per centimetre, any other value = none.
    void setResolutionUnit(int unit);

    int32_t width;
    int32_t height;
    /// Bytes per pixel of the raw pixel file (4 in open and size replies).
    int32_t bytesPerPixel;
    /// 0 or 1: encode with `quality`.
    uint8_t qualityGiven;
    uint8_t reserved[3];
    /// Handed unchanged to the encoder's quality parameter (0-100).
    int32_t quality;
    int32_t resolutionUnit;
    double xResolution;
    double yResolution;
};

/// One request or reply exchanged with the bridge program: exactly 1800
/// bytes written to and read from a file as one block, little-endian, with
/// no header. Text fields hold NUL-terminated UTF-16LE text; their capacity
/// includes the terminator (49 characters for the command and the format
/// name, 259 for the paths).
///
/// The setters never write past a field: a text that does not fit is
/// refused (the field is left empty and the setter answers false), because
/// a shortened path would name another file. Every unit after the text is
/// zero, so a record's bytes depend only on its values.
/// Threads: a plain value.
struct BridgeRecord {
    static constexpr int kShortTextUnits = 50;
    static constexpr int kPathUnits = 260;

    /// Every text empty, every unit zero, `info` cleared.
    BridgeRecord();

    bool setCommand(const ktString::IString& text);
    bool setFormatName(const ktString::IString& text);
    bool setReplyPath(const ktString::IString& text);
    bool setPixelPath(const ktString::IString& text);
    bool setImagePath(const ktString::IString& text);

    /// The texts, read up to the terminator or the end of the field, so that
    /// a record read from a file without terminators is still read safely.
    ktString::IString commandText() const;
    ktString::IString formatNameText() const;
    ktString::IString replyPathText() const;
    ktString::IString pixelPathText() const;
    ktString::IString imagePathText() const;

    BridgeImageInfo info;
    char16_t command[kShortTextUnits];
    char16_t formatName[kShortTextUnits];
    char16_t replyPath[kPathUnits];
    char16_t pixelPath[kPathUnits];
    char16_t imagePath[kPathUnits];
};

// The layout binds the drawing program and the bridge program.
static_assert(std::endian::native == std::endian::little, "the bridge record is little-endian");
static_assert(sizeof(BridgeImageInfo) == 40);
static_assert(offsetof(BridgeImageInfo, width) == 0);
static_assert(offsetof(BridgeImageInfo, height) == 4);
static_assert(offsetof(BridgeImageInfo, bytesPerPixel) == 8);
static_assert(offsetof(BridgeImageInfo, qualityGiven) == 12);
static_assert(offsetof(BridgeImageInfo, quality) == 16);
static_assert(offsetof(BridgeImageInfo, resolutionUnit) == 20);
static_assert(offsetof(BridgeImageInfo, xResolution) == 24);
static_assert(offsetof(BridgeImageInfo, yResolution) == 32);
static_assert(sizeof(BridgeRecord) == 1800);
static_assert(offsetof(BridgeRecord, info) == 0);
static_assert(offsetof(BridgeRecord, command) == 40);
static_assert(offsetof(BridgeRecord, formatName) == 140);
static_assert(offsetof(BridgeRecord, replyPath) == 240);
static_assert(offsetof(BridgeRecord, pixelPath) == 760);
static_assert(offsetof(BridgeRecord, imagePath) == 1280);
