#pragma once

#include "Components/Platform/Base/Base.h"

#include <string>

/// Tells the desktop that something the shell shows has changed. Only the
/// change of file-type associations means anything here: the desktop keeps
/// its own list of which program opens which type, the user's
/// "mimeapps.list" in `$XDG_CONFIG_HOME` (~/.config), so the associations
/// of the registry store's classes view are mirrored into it.
///
/// The mirror: a ProgID key whose value "DesktopEntry" names a desktop
/// entry ("quillmere.desktop") belongs to a program of ours. Each extension
/// key of the classes view (".png") has a MIME type, its value "Content
/// Type" or else the customary type of a few image extensions. A MIME type
/// whose extensions name one of our ProgIDs gets that ProgID's desktop entry
/// first in its line of "[Default Applications]"; from every other MIME type
/// known from an extension key our desktop entries are removed (a line left
/// empty goes). Everything else in the file stays as it was; the file is
/// rewritten (to a temporary name, then renamed) only when it changes.
///
/// Threads: any; a mirror runs under one lock.

inline constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
inline constexpr UINT SHCNF_IDLIST = 0x0000;
inline constexpr UINT SHCNF_FLUSH = 0x1000;

/// SHCNE_ASSOCCHANGED mirrors the associations; other events do nothing.
void SHChangeNotify(LONG eventId, UINT flags, const void* item1, const void* item2);

/// The value of a ProgID key naming its desktop entry.
inline constexpr char16_t kPlatDesktopEntryValue[] = u"DesktopEntry";

/// The file the mirror keeps: "<config home>/mimeapps.list", empty when no
/// configuration folder is known.
std::string platMimeAppsPath();
/// Runs the mirror; false when the file could not be read or written.
bool platMirrorAssociations();
