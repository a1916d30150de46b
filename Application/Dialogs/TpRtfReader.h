#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TpRtfConverter;
struct RtfKeyword;

/// One read of rich text into the converter's tables: a character loop
/// with groups, control words looked up in `rtfKeywordTable`, and four
/// destinations (text, skipped, font table, colour table). What it does not
/// know it skips or ignores. Each read has its own state, so a read that
/// stopped with an error leaves nothing behind for the next one.
/// Threads: the converter's thread.
class TpRtfReader {
public:
    TpRtfReader(TpRtfConverter& converter, const char* bytes, size_t size);

    /// Reads to the end or to the first error; 0 or a
    /// `TpRtfConverter::ParseError`.
    int32_t parse();

private:
    enum InputState : uint8_t { kInputNormal, kInputBinary, kInputHex };

    struct SavedGroup {
        int32_t destination;
        InputState inputState;
    };

    int nextChar();
    void putBack() { --pos_; }
    int32_t pushGroup();
    int32_t popGroup();
    int32_t readControlWord();
    int32_t dispatchKeyword(const char* keyword, int32_t length, int32_t parameter,
                            bool hasParameter);
    int32_t handleChar(int32_t c, bool fromKeyword);
    void handleUnicode(char16_t unit);
    void enterDestination(int32_t destination);
    int32_t handleSpecialKeyword(int32_t index);
    void applyProperty(int32_t property, int32_t value);

    TpRtfConverter& converter_;
    const unsigned char* bytes_;
    size_t size_;
    size_t pos_ = 0;

    int32_t destination_ = 0;
    InputState inputState_ = kInputNormal;
    int32_t groupDepth_ = 0;
    std::vector<SavedGroup> groupStack_;
    int64_t binaryCount_ = 0;
    bool skipIfUnknown_ = false;
    int32_t hexDigits_ = 0;
    int32_t hexValue_ = 0;
    /// The unsigned value of the last digits read (the byte count of "\bin").
    int64_t digitsValue_ = 0;
};
