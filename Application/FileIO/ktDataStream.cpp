/*
 * Reads and writes big-endian binary data over a memory block, a growing buffer or an open file.
 * One position, counted from where the stream began, is shared by the calls, and the typed reads
 * and writes go through readBytes and writeBytes, which advance it. The two directions fail
 * differently: reading throws ReadError, while writing clears good_ and carries on, so a writer
 * has to check the state at the end.
 */
#include "Application/FileIO/ktDataStream.h"

#include <cstring>
#include <string>

#include <sys/stat.h>

// The block is not copied, so it must outlive the stream; null data counts as empty whatever the
// size.
ktDataStream::ktDataStream(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

ktDataStream::ktDataStream() : writing_(true) {}

ktDataStream::ktDataStream(std::FILE* file, bool forWriting) : file_(file), writing_(forWriting) {
    if (!file_) {
        good_ = false;
        return;
    }
    // Positions count from here, so a 1000-byte file handed over at byte 200 reads as a stream of
    // 800 bytes starting at 0.
    fileStart_ = std::ftell(file_);
    if (fileStart_ < 0) {
        fileStart_ = 0;
        good_ = false;
    }
    if (!writing_) {
        struct stat st {};
        if (::fstat(::fileno(file_), &st) == 0 && st.st_size > fileStart_)
            size_ = size_t(st.st_size - fileStart_);
    }
}

ktDataStream::~ktDataStream() = default;

// Comparing with the bytes left avoids a sum that could wrap for a huge count. This relies on
// position_ not exceeding size_, which seek and the reads maintain.
void ktDataStream::need(size_t count) const {
    if (writing_ || count > size_ - position_)
        throw ReadError("the data ends before its " + std::to_string(count) +
                        "-byte field at byte " + std::to_string(position_));
}

void ktDataStream::readBytes(void* out, size_t count) {
    need(count);
    if (count == 0)
        return;
    if (data_) {
        std::memcpy(out, data_ + position_, count);
    } else if (std::fread(out, 1, count, file_) != count) {
        throw ReadError("the file could not be read at byte " + std::to_string(position_));
    }
    position_ += count;
}

uint8_t ktDataStream::readUInt8() {
    uint8_t b;
    readBytes(&b, 1);
    return b;
}

uint16_t ktDataStream::readUInt16() {
    uint8_t b[2];
    readBytes(b, 2);
    return uint16_t((b[0] << 8) | b[1]);
}

uint32_t ktDataStream::readUInt32() {
    uint8_t b[4];
    readBytes(b, 4);
    // Widening first keeps the shift by 24 out of the sign bit of int; bytes 00 00 01 02 give 258.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

float ktDataStream::readFloat() {
    const uint32_t bits = readUInt32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

ktString::CString ktDataStream::readText(uint32_t maxBytes) {
    const uint32_t count = readUInt32();
    if (count > maxBytes)
        throw ReadError("a text of " + std::to_string(count) + " bytes is longer than the " +
                        std::to_string(maxBytes) + " allowed");
    // Checked before the buffer is made, so a damaged count cannot ask for more memory than the
    // remaining data would fill.
    need(count);
    if (count == 0)
        return ktString::CString();
    std::vector<char> bytes(count);
    readBytes(bytes.data(), count);
    return ktString::CString(bytes.data(), count);
}

std::vector<uint8_t> ktDataStream::readBlock(uint32_t maxBytes) {
    const uint32_t count = readUInt32();
    if (count > maxBytes)
        throw ReadError("a block of " + std::to_string(count) + " bytes is longer than the " +
                        std::to_string(maxBytes) + " allowed");
    need(count);
    std::vector<uint8_t> bytes(count);
    readBytes(bytes.data(), count);
    return bytes;
}

void ktDataStream::skip(size_t count) {
    need(count);
    if (file_ && std::fseek(file_, long(count), SEEK_CUR) != 0)
        throw ReadError("the file could not be read at byte " + std::to_string(position_));
    position_ += count;
}

void ktDataStream::seek(size_t position) {
    // Seeking to the very end is allowed; a later read of one byte or more then throws.
    if (writing_ || position > size_)
        throw ReadError("a position of " + std::to_string(position) + " lies past the end");
    if (file_ && std::fseek(file_, fileStart_ + long(position), SEEK_SET) != 0)
        throw ReadError("the file could not be read at byte " + std::to_string(position));
    position_ = position;
}

void ktDataStream::writeBytes(const void* data, size_t count) {
    if (!writing_ || count == 0)
        return;
    if (file_) {
        // After one failed write nothing more goes to the file, yet position_ still advances as if
        // it had.
        if (good_ && std::fwrite(data, 1, count, file_) != count)
            good_ = false;
    } else {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + count);
    }
    position_ += count;
}

void ktDataStream::writeUInt16(uint16_t value) {
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    writeBytes(b, 2);
}

void ktDataStream::writeUInt32(uint32_t value) {
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                          uint8_t(value)};
    writeBytes(b, 4);
}

void ktDataStream::writeFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    writeUInt32(bits);
}

void ktDataStream::writeText(const ktString::CString& text) {
    writeBlock(text.asChar(), text.length());
}

void ktDataStream::writeBlock(const void* data, uint32_t count) {
    writeUInt32(count);
    writeBytes(data, count);
}

// Fills in a field whose value is known only later, such as a length: write 0 at position 8, write
// the content, then patch position 8. The four bytes must already have been written, and position_
// does not move.
void ktDataStream::patchUInt32(size_t position, uint32_t value) {
    if (!writing_ || position + 4 > position_) {
        good_ = false;
        return;
    }
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                          uint8_t(value)};
    if (!file_) {
        std::memcpy(out_.data() + position, b, 4);
        return;
    }
    if (!good_)
        return;
    // The last seek returns to where writing left off; without it the next write would land right
    // after the patched field.
    if (std::fseek(file_, fileStart_ + long(position), SEEK_SET) != 0 ||
        std::fwrite(b, 1, 4, file_) != 4 ||
        std::fseek(file_, fileStart_ + long(position_), SEEK_SET) != 0)
        good_ = false;
}
