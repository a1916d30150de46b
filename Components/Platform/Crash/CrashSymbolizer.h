#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The described lines of a crash stack: each frame's function, its place
/// in its module's section and, when the debug information knows it, its
/// source line, resolved with libdw from the module files named in the
/// module map of the crashed process (format of /proc/<pid>/maps):
///
///   <name or " Unknown ">\t\t<section, %08X>:<offset in section, %08X>!<module path>[ -- Line <n>
///   file <path>]
///
/// Sections are numbered as in the module's section table (the first real
/// section is 1); an address outside every section gives section 0 and its
/// offset from the module's load address, and an address outside every
/// module section 0, the address itself and no path. C++ names are
/// demangled. Frames after the first are return addresses, so their name and
/// line are those of the call (the address less one).
///
/// Not signal-safe: it allocates and reads files. The crash path runs it in
/// the helper program `CERSymbolize`; tests call it directly. Remote debug
/// information servers are never asked.
std::vector<std::string> platCrashSymbolize(const std::vector<uint64_t>& frames,
                                            const std::string& moduleMap);
