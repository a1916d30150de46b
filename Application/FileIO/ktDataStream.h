#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

/// Big-endian binary reading and writing over a memory block or an open
/// file: 8, 16 and 32-bit integers, IEEE single floats, texts (a 32-bit
/// byte count, then UTF-8 without a terminator) and byte blocks (a 32-bit
/// byte count, then the bytes).
///
/// Reads check every length against what is left before they allocate or
/// copy: a read past the end, or a text or block longer than the limit
/// the caller gives, throws `ReadError`, which the format reader turns
/// into its error. Writes never throw: a failed file write is remembered
/// and `good` turns false.
///
/// Threads: one thread at a time.
class ktDataStream {
public:
    /// What a read that cannot be served throws.
    class ReadError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// Reads `size` bytes at `data` (not owned; they outlive the stream).
    ktDataStream(const void* data, size_t size);
    /// Writes into a memory block of its own (`bytes`).
    ktDataStream();
    /// Reads an open file from its current position to its end, or writes
    /// at its current position. The file stays open with its owner.
    ktDataStream(std::FILE* file, bool forWriting);
    ~ktDataStream();
    ktDataStream(const ktDataStream&) = delete;
    ktDataStream& operator=(const ktDataStream&) = delete;

    // Reading.
    uint8_t readUInt8();
    int8_t readInt8() { return static_cast<int8_t>(readUInt8()); }
    uint16_t readUInt16();
    int16_t readInt16() { return static_cast<int16_t>(readUInt16()); }
    uint32_t readUInt32();
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    float readFloat();
    /// A text of at most `maxBytes` bytes.
    ktString::CString readText(uint32_t maxBytes = 1u << 20);
    /// A block of at most `maxBytes` bytes.
    std::vector<uint8_t> readBlock(uint32_t maxBytes);
    void readBytes(void* out, size_t count);
    void skip(size_t count);
    /// Moves to an absolute position within the data (reading only).
    void seek(size_t position);
    /// Bytes from the start of the data (reading) or written (writing).
    size_t position() const { return position_; }
    /// All the bytes that can be read.
    size_t size() const { return size_; }
    size_t remaining() const { return size_ - position_; }

    // Writing.
    void writeUInt8(uint8_t value) { writeBytes(&value, 1); }
    void writeInt8(int8_t value) { writeUInt8(static_cast<uint8_t>(value)); }
    void writeUInt16(uint16_t value);
    void writeInt16(int16_t value) { writeUInt16(static_cast<uint16_t>(value)); }
    void writeUInt32(uint32_t value);
    void writeInt32(int32_t value) { writeUInt32(static_cast<uint32_t>(value)); }
    void writeFloat(float value);
    void writeText(const ktString::CString& text);
    void writeBlock(const void* data, uint32_t count);
    void writeBytes(const void* data, size_t count);
    /// Overwrites four bytes written earlier at `position` (a length known
    /// only later).
    void patchUInt32(size_t position, uint32_t value);
    /// False once a write failed.
    bool good() const { return good_; }
    /// What a memory writer wrote.
    const std::vector<uint8_t>& bytes() const { return out_; }
    std::vector<uint8_t> takeBytes() { return std::move(out_); }

private:
    void need(size_t count) const;

    const uint8_t* data_ = nullptr;
    std::FILE* file_ = nullptr;
    bool writing_ = false;
    bool good_ = true;
    size_t size_ = 0;
    size_t position_ = 0;
    long fileStart_ = 0;
    std::vector<uint8_t> out_;
};
