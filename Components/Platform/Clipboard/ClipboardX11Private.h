#pragma once

#include "Components/Platform/Base/Base.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// The CLIPBOARD selection of the X display, for the clipboard module: a
/// connection and an unmapped window of its own, served by a thread that
/// answers other programs' requests (TARGETS, TIMESTAMP and the picture
/// types, large ones in INCR steps) and carries this process's requests.
/// Only the X11 backend uses it.
namespace PlatClipboardX11 {

/// Who holds the selection.
enum class Owner { Nobody, Us, Other };

/// Whether the display's selection is used (the X11 backend runs and the
/// service's connection opened).
bool active();
/// Takes the selection with these formats (CF_TIFF and CF_DIB blocks'
/// bytes; other formats stay in the process). False when the display did
/// not let it be taken.
bool publish(const std::vector<std::pair<UINT, std::vector<uint8_t>>>& formats);
Owner owner();
/// The MIME types the holder offers.
bool targets(std::vector<std::string>* types);
/// The holder's data of that MIME type (at most kPlatClipboardMaxBytes).
bool fetch(const std::string& type, std::vector<uint8_t>* bytes);

} // namespace PlatClipboardX11
