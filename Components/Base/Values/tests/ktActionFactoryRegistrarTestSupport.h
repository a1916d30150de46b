#pragma once

#include <string>
#include <vector>

namespace registrartest {

/// Names of the test factories in the order they were called.
inline std::vector<std::string> calls;

} // namespace registrartest
