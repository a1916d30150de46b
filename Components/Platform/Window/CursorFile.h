#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// Reading cursor (.cur) files: a directory of one picture, a PNG or a DIB
/// (colour rows followed by a 1-bit transparency mask, the header naming
/// twice the picture's height), whose entry names the picture's size and
/// its hot spot. The directory follows the rules the window toolkit's
/// cursors check a file by (`ktUI::Cursor::readFileHeader`): reserved 0,
/// type 2, one entry of at least 1 x 1 with its hot spot inside; so the
/// toolkit never offers a cursor this refuses, nor refuses one it shows.
///
/// Every field that decides where a read goes (entry count, each entry's
/// offset and size, the picture's own header) is checked against the file
/// before anything is read; a file that fails is refused with a named
/// reason and nothing past its end is read.
///
/// Threads: plain functions; any thread.

enum class CursorFileCheck {
    Ok = 0,
    TooSmall,        ///< fewer bytes than the 6-byte directory header
    NotACursorFile,  ///< reserved word not 0 or type not 2 (cursor)
    NoPictures,      ///< a directory of no entries
    SeveralPictures, ///< a directory of more than one entry
    HotSpotOutside,  ///< the entry's size is empty or its hot spot lies outside it
    EntriesPastEnd,  ///< the directory's entries run past the end of the file
    PicturePastEnd,  ///< the chosen entry's bytes lie outside the file
    BadPicture,      ///< neither a readable PNG nor a readable DIB
    TooLarge,        ///< a picture wider or higher than kCursorMaxSide
};

/// Cursor pictures are small; a larger one is refused before it is decoded.
inline constexpr int kCursorMaxSide = 1024;

/// A cursor picture: width x height pixels, 0xAARRGGBB with the colours
/// multiplied by alpha, top row first; the hot spot counts from the top left
/// and lies inside the picture (a picture smaller than its entry says keeps
/// it at its last pixel).
struct PlatCursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;
};

/// A readable reason ("the directory's entries run past the end", ...).
const char* platCursorFileCheckText(CursorFileCheck check);
CursorFileCheck platReadCursorFile(const uint8_t* bytes, size_t size, PlatCursorImage* out);
