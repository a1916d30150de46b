#pragma once

#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/Registry/Registry.h"

#include <cstdint>

/// The special folders of the user, found the XDG way, behind the call the
/// program's Windows code makes for them.
///
/// | folder | from |
/// |---|---|
/// | `CSIDL_APPDATA`, `CSIDL_LOCAL_APPDATA` | `$XDG_DATA_HOME`, else `~/.local/share` |
/// | `CSIDL_PERSONAL` (documents) | `XDG_DOCUMENTS_DIR` of the user directories, else `$HOME` |
/// | `CSIDL_MYPICTURES` | `XDG_PICTURES_DIR`; none when it is not configured |
/// | `CSIDL_DESKTOPDIRECTORY` | `XDG_DESKTOP_DIR`, else `$HOME` |
/// | `CSIDL_COMMON_DESKTOPDIRECTORY` | none |
///
/// The user directories are read from `$XDG_CONFIG_HOME/user-dirs.dirs`
/// (`~/.config/user-dirs.dirs` when that is not set): lines of the form
/// XDG_NAME_DIR="$HOME/..." or an absolute path.
/// Threads: any; nothing is cached.

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
/// Added to a folder id: create the folder when it is missing.
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

/// Writes the folder's path (at most `MAX_PATH` units with the terminator,
/// no trailing separator) into `path`. `E_FAIL` for a folder that has no
/// counterpart or is not configured, for a path that does not fit, and,
/// with `CSIDL_FLAG_CREATE`, when the folder cannot be created; the window
/// and token arguments are ignored.
HRESULT SHGetFolderPathW(void* window, int csidl, void* token, DWORD flags, char16_t* path);
