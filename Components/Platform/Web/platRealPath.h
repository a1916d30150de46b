#pragma once

#include <string>

namespace plat {

/// The real path of an existing file or folder: absolute, with symbolic
/// links, "." and ".." resolved. Empty when the path does not exist or
/// cannot be resolved. Paths are UTF-8.
/// Threads: any.
std::string realPath(const std::string& path);

} // namespace plat
