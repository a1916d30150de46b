#pragma once

/// The user's special folders by folder id (the `CSIDL_` values of the
/// platform layer's shell folders), joined with a folder of the program.
/// Every settings file, brush library, crash-report folder and cache finds
/// its place in the per-user application-data folder through
/// `getSpecialFolderPath`.
/// Threads: any; no state.

/// Writes the special folder joined with `relative` (backslashes and
/// slashes both separate its levels) into `out`, at most 260 UTF-16 units
/// with the terminator. With `create` the special folder and every missing
/// level of the joined folder are created. False when the folder is unknown
/// or not configured, the result does not fit, or creation fails; `out` is
/// then not to be used.
bool getSpecialFolderPath(int csidl, const char16_t* relative, char16_t* out, bool create);

/// True when `path` names exactly the special folder (compared without
/// regard to case, whole text against whole text); false for a null path or
/// a folder that does not exist.
bool isSpecialFolder(const char16_t* path, int csidl);

/// `isSpecialFolder` with the user's desktop folder, else the common one.
bool isDesktopFolder(const char16_t* path);
