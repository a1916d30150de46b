#pragma once

// File questions of the OS library on a path as the framework's text,
// answered from getFileInfo. Private to this directory.

#include "Components/Base/Utility/ktString.h"

namespace ktOS {

/// Whether something exists at the path; false when its information cannot
/// be read.
bool pathExists(const ktString::IString& path);

/// Whether the path names a directory; false when its information cannot be
/// read.
bool isDirectoryPath(const ktString::IString& path);

} // namespace ktOS
