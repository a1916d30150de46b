#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// Names of the textures of do-it-yourself brushes.
/// Threads: UI thread.

/// A new texture file name: a new identifier as text followed by ".tif";
/// "DIY.tif" when no identifier can be made. Never empty.
ktString::IString newCustomTextureName();

/// Where new identifiers come from: a function that writes the identifier's
/// text and answers whether it could make one. Null restores the system's
/// random identifiers (tests give a fixed sequence).
using TextureUuidSource = bool (*)(ktString::IString& text);
void setTextureUuidSource(TextureUuidSource source);
