#pragma once

#include "Components/Platform/Base/Base.h"

#include <string>

/// Helpers shared by the resource files of the layer.
namespace PlatResources {

/// The lookup key of a type or resource name: "#<number>" for an integer
/// identifier (or a text "#<digits>"), otherwise "$" and the lower-cased
/// UTF-8 text. Empty for a null pointer.
std::string keyOf(LPCWSTR name);
/// The key of a name as the pack stores it.
std::string keyOfId(uint32_t id);
std::string keyOfText(const std::string& lowerUtf8);

} // namespace PlatResources
