/*
 * Resolves a path through realpath, which allocates the result; it is copied and freed, and
 * failure gives an empty string.
 */
#include "Components/Platform/Web/platRealPath.h"

#include <cstdlib>

namespace plat {

std::string realPath(const std::string& path) {
    if (path.empty())
        return std::string();
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

} // namespace plat
