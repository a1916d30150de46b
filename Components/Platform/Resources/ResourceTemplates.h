#pragma once

#include "Components/Platform/Base/Base.h"

#include <cstdint>
#include <string>
#include <vector>

/// The compiled forms of the structured resources that respack builds from
/// text (dialog templates, menus, accelerator tables, cursors), with readers
/// that check every size before trusting it. All numbers are little-endian;
/// texts are UTF-16 with a terminating NUL; every record starts on a 4-byte
/// boundary, so a template can be copied as bytes and read from the copy.
///
/// Dialog (type RT_DIALOG, integer name):
///   "KDLG", uint16 version 1, uint16 control count, uint32 id, uint32 style,
///   uint32 extended style, int16 x, y, cx, cy (dialog units), uint16 font
///   size in points (0: none), uint16 0; caption; font face; padding;
///   then per control: int32 id, uint32 style, uint32 extended style,
///   int16 x, y, cx, cy; class name; text; padding.
/// Menu (type RT_MENU):
///   "KMNU", uint16 version 1, uint16 item count; per item in pre-order:
///   uint16 flags (MF_ values; MF_POPUP items are followed by their children,
///   MF_END marks the last item of each level), uint16 0, uint32 command id;
///   text; padding.
/// Accelerators (type RT_ACCELERATOR):
///   "KACC", uint16 version 1, uint16 count; per entry uint16 flags (the
///   ACCEL fVirt bits), uint16 key, uint16 command, uint16 0.
/// Cursor (type RT_GROUP_CURSOR):
///   "KCUR", uint16 version 1, uint16 0, uint16 hot spot x, y, uint32 size of
///   the picture; the picture (PNG bytes).
namespace PlatTemplates {

inline constexpr uint16_t kVersion = 1;

struct DialogControl {
    int32_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string className;
    std::u16string text;
};

struct Dialog {
    uint32_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t fontSize = 0;
    std::u16string caption;
    std::u16string fontFace;
    std::vector<DialogControl> controls;
};

struct MenuItem {
    uint16_t flags = 0; // MF_ flags without MF_END
    uint32_t id = 0;
    std::u16string text;
    std::vector<MenuItem> children;
};

struct Accelerator {
    uint16_t flags = 0; // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
    uint16_t key = 0;
    uint16_t command = 0;
};

struct Cursor {
    uint16_t hotX = 0;
    uint16_t hotY = 0;
    std::vector<uint8_t> picture;
};

// Menu item flags.
inline constexpr uint16_t MF_GRAYED = 0x0001;
inline constexpr uint16_t MF_DISABLED = 0x0002;
inline constexpr uint16_t MF_CHECKED = 0x0008;
inline constexpr uint16_t MF_POPUP = 0x0010;
inline constexpr uint16_t MF_MENUBARBREAK = 0x0020;
inline constexpr uint16_t MF_MENUBREAK = 0x0040;
inline constexpr uint16_t MF_END = 0x0080;
inline constexpr uint16_t MF_SEPARATOR = 0x0800;
inline constexpr uint16_t MF_HELP = 0x4000;

// Accelerator flags.
inline constexpr uint16_t FVIRTKEY = 0x01;
inline constexpr uint16_t FNOINVERT = 0x02;
inline constexpr uint16_t FSHIFT = 0x04;
inline constexpr uint16_t FCONTROL = 0x08;
inline constexpr uint16_t FALT = 0x10;
inline constexpr uint16_t kAcceleratorLast = 0x80;

// Writers (used by respack) and readers. A reader answers false for data
// that is not a well-formed template of its kind.
std::vector<uint8_t> writeDialog(const Dialog& dialog);
bool readDialog(const void* data, size_t size, Dialog* out);
/// A dialog at the start of at most `limit` bytes (what follows it is
/// ignored).
bool readDialogPrefix(const void* data, size_t limit, Dialog* out);
std::vector<uint8_t> writeMenu(const std::vector<MenuItem>& items);
bool readMenu(const void* data, size_t size, std::vector<MenuItem>* out);
std::vector<uint8_t> writeAccelerators(const std::vector<Accelerator>& entries);
bool readAccelerators(const void* data, size_t size, std::vector<Accelerator>* out);
std::vector<uint8_t> writeCursor(const Cursor& cursor);
bool readCursor(const void* data, size_t size, Cursor* out);

} // namespace PlatTemplates
