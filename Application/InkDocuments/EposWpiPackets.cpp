/*
 * Decodes pen recording packets from a byte stream. Each read checks the length code with
 * processLength, then takes a fixed payload with readPayload and stores it in the packet's
 * members. The stated length includes tag and code, so a length of 6 leaves 4 payload bytes. Bytes
 * taken before a failure are not put back.
 */
#include "Application/InkDocuments/EposWpiPackets.h"

#include "Application/InkDocuments/EposLog.h"

#include <cstdint>
#include <istream>

namespace Epos {

// The top two bits pick the scale and the low six the count: 0x06 gives 6 x 1 and 0x41 gives 1 x
// 6, both 6 bytes.
int wpiLengthOf(unsigned char code) {
    static const int kScale[4] = {1, 6, 36, 216};
    return (code & 0x3F) * kScale[code >> 6];
}

bool BasePacket::processLength(std::istream& in) {
    if (!in.good()) {
        log("BasePacket", "processLength", "bad input stream", SEVERE);
        return false;
    }
    const int code = in.get();
    if (code == std::char_traits<char>::eof())
        return false;
    // Compares decoded lengths as int, so differing codes of equal length pass, while 262 is not
    // cut down to 6.
    return wpiLengthOf(static_cast<unsigned char>(code)) == length.get();
}

bool BasePacket::readPayload(std::istream& in, unsigned char* bytes, int count) {
    in.read(reinterpret_cast<char*>(bytes), count);
    return in.gcount() == count;
}

bool FileDescriptor::readFromStream(std::istream& in) {
    if (!in.good())
        return false;
    // End of file is not 1 either, so an empty stream fails with the tag message.
    const int first = in.get();
    if (first != 1) {
        log("FileDescriptor", "readFromStream", "bad packet tag: 1 expected for file descriptor",
            SEVERE);
        return false;
    }
    if (!processLength(in) || !readPayload(in, bytes, 4))
        return false;
    // The payload is already in bytes when this check rejects it.
    if (bytes[1] != 2) {
        log("FileDescriptor", "readFromStream",
            "Invalid coordinate format - currently only cooridnates are supported", SEVERE);
        return false;
    }
    return true;
}

bool PhysicalParams::readFromStream(std::istream& in) {
    // The local buffer keeps the members unchanged when the payload is cut short.
    unsigned char b[7];
    if (!processLength(in) || !readPayload(in, b, 7))
        return false;
    first = b[0];
    second[0] = b[1];
    second[1] = b[2];
    third[0] = b[3];
    third[1] = b[4];
    fourth = b[5];
    fifth = b[6];
    return true;
}

bool FileDateTime::readFromStream(std::istream& in) {
    return processLength(in) && readPayload(in, bytes, 7);
}

bool CoordinatePoint::readFromStream(std::istream& in) {
    unsigned char b[4];
    if (!processLength(in) || !readPayload(in, b, 4))
        return false;
    // The cast to a signed type restores negative values: bytes FF FB give -5, so x becomes 0.0.
    const int16_t rawX = static_cast<int16_t>(uint16_t(b[0] << 8 | b[1]));
    const int16_t rawY = static_cast<int16_t>(uint16_t(b[2] << 8 | b[3]));
    x = (rawX + 5.0) / 10.0;
    y = (rawY + 2.5) / 5.0;
    return true;
}

bool PressureData::readFromStream(std::istream& in) {
    unsigned char b[4];
    if (!processLength(in) || !readPayload(in, b, 4))
        return false;
    // The value is in the last two bytes: 03 FF is 1023, giving 255 for types 1 and 5. An unknown
    // type leaves the previous pressure in place.
    const uint16_t v = uint16_t(b[2] << 8 | b[3]);
    switch (b[0]) {
    case 1:
    case 5:
        pressure = v >> 2;
        return true;
    case 6:
        pressure = static_cast<int16_t>(v);
        return true;
    default:
        log("PressureData", "readFromStream", "invalid pressure algorithm type", WARNING);
        return false;
    }
}

bool TiltData::readFromStream(std::istream& in) {
    unsigned char b[4];
    if (!processLength(in) || !readPayload(in, b, 4))
        return false;
    // Each tilt is one signed byte, so FE reads as -2.
    tiltX = static_cast<signed char>(b[0]);
    tiltY = static_cast<signed char>(b[1]);
    return true;
}

bool TimestampData::readFromStream(std::istream& in) {
    // Cleared first, so a failed read also leaves 0 and not an earlier time.
    time = 0;
    unsigned char b[4];
    if (!processLength(in) || !readPayload(in, b, 4))
        return false;
    // Payload 11 01 02 03 gives 65536 + 512 + 3 = 66051. Another kind still counts as a successful
    // read.
    if (b[0] == 0x11)
        time = b[1] << 16 | b[2] << 8 | b[3];
    return true;
}

bool Status::readFromStream(std::istream& in) {
    return processLength(in) && readPayload(in, &status, 1);
}

} // namespace Epos
