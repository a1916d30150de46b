#pragma once

#include "Components/Platform/Base/Base.h"

/// Whether the handle is one of the system modules that LoadLibraryW hands
/// out (they are never freed).
bool platIsSystemModule(HMODULE module);
