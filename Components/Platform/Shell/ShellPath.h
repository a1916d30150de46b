#pragma once

#include "Components/Platform/Base/Base.h"

/// Path helpers of the shell library that the program's code calls.
/// Both "/" and "\\" separate folders.
/// Threads: plain functions; any thread.

/// The extension of the last part of the path: the address of its last ".",
/// or of the terminating zero when the part has no "." or a blank follows
/// it. Null for a null path.
LPWSTR PathFindExtensionW(LPCWSTR path);
