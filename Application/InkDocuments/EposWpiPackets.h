#pragma once

#include "Application/InkDocuments/EposProperty.h"

#include <iosfwd>

/// The packets of a WPI pen recording. Each starts with a one-byte tag and
/// a one-byte length code L standing for n = (L & 0x3F) x 6^(L >> 6) bytes,
/// tag and code included; multi-byte values are big-endian. A packet reads
/// its length code and payload (the tag was taken by the parser, except for
/// the file descriptor); a read fails when the code is not the packet's
/// own or the file ends inside the packet.
/// Threads: the parser's thread.
namespace Epos {

/// The byte count a length code stands for.
int wpiLengthOf(unsigned char code);

class BasePacket {
public:
    BasePacket() = default;
    BasePacket(unsigned char packetTag, unsigned char packetLength)
        : length(packetLength), tag(packetTag) {}
    BasePacket(const BasePacket&) = default;
    BasePacket& operator=(const BasePacket&) = default;
    virtual ~BasePacket() = default;

    virtual bool readFromStream(std::istream& in) = 0;
    /// Reads the length code; whether it stands for this packet's length.
    /// A stream already in error logs "bad input stream".
    bool processLength(std::istream& in);

    Property<unsigned char> length{static_cast<unsigned char>(0)};
    Property<unsigned char> tag{static_cast<unsigned char>(0)};

protected:
    /// Reads `count` payload bytes; false when the file ends first.
    static bool readPayload(std::istream& in, unsigned char* bytes, int count);
};

class FileDescriptor : public BasePacket {
public:
    FileDescriptor() : BasePacket(0x01, 6) {}
    /// Reads the tag too; the coordinate format (byte 1) must be 2.
    bool readFromStream(std::istream& in) override;
    unsigned char bytes[4] = {0, 0, 0, 0};
};

class PhysicalParams : public BasePacket {
public:
    PhysicalParams() : BasePacket(0x11, 9) {}
    bool readFromStream(std::istream& in) override;
    unsigned char first = 0;
    unsigned char second[2] = {0, 0}; ///< as in the file
    unsigned char third[2] = {0, 0};
    unsigned char fourth = 0;
    unsigned char fifth = 0;
};

class FileDateTime : public BasePacket {
public:
    FileDateTime() : BasePacket(0x31, 9) {}
    bool readFromStream(std::istream& in) override;
    unsigned char bytes[7] = {0, 0, 0, 0, 0, 0, 0};
};

class CoordinatePoint : public BasePacket {
public:
    CoordinatePoint() : BasePacket(0x61, 6) {}
    /// x = (raw x + 5) / 10, y = (raw y + 2.5) / 5 from signed 16-bit values.
    bool readFromStream(std::istream& in) override;
    double x = 0.0;
    double y = 0.0;
};

class PressureData : public BasePacket {
public:
    PressureData() : BasePacket(0x64, 6) {}
    /// Algorithm types 1 and 5 give v >> 2, type 6 v as a signed 16-bit
    /// value; any other type fails.
    bool readFromStream(std::istream& in) override;
    int pressure = 0;
};

class TiltData : public BasePacket {
public:
    TiltData() : BasePacket(0x65, 6) {}
    bool readFromStream(std::istream& in) override;
    int tiltX = 0;
    int tiltY = 0;
};

class TimestampData : public BasePacket {
public:
    TimestampData() : BasePacket(0xC2, 6) {}
    /// Kind 0x11 carries a 24-bit time; any other kind gives 0.
    bool readFromStream(std::istream& in) override;
    int time = 0;
};

class Status : public BasePacket {
public:
    Status() : BasePacket(0xF1, 3) {}
    bool readFromStream(std::istream& in) override;
    unsigned char status = 0;
};

} // namespace Epos
