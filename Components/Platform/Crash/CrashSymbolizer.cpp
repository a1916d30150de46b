/*
 * Turns raw stack addresses into printable lines with libdwfl. The module map text is replayed
 * through a memory stream, so that dwfl rebuilds the address layout of the crashed process; each
 * address then goes through module, section, symbol and source lookup in that order. The one dwfl
 * session must stay open until the last line is built, since the module paths and names it hands
 * out belong to it.
 */
#include "Components/Platform/Crash/CrashSymbolizer.h"

#include "Components/Platform/Crash/CrashText.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::string demangle(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as deleter. A plain C name
    // such as main gives a non-zero status and is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

std::string hex8(uint64_t value) {
    char buffer[24];
    PlatCrashText text(buffer, sizeof buffer);
    text.addHex(value, 8);
    return text.text();
}

// Removes line ends a name or path might hold, so one frame stays one line.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// The line of an address from the compile unit whose address ranges hold
// it. libdw's own lookup goes through the address-range index
// (.debug_aranges), which clang leaves out of its objects by default; the
// units' ranges are there in every build.
const char* lineFromUnits(Dwfl_Module* module, Dwarf_Addr address, int* lineNumber) {
    Dwarf_Addr bias = 0;
    for (Dwarf_Die* unit = dwfl_module_nextcu(module, nullptr, &bias); unit;
         unit = dwfl_module_nextcu(module, unit, &bias)) {
        // Debug information holds addresses as linked, so the bias is taken off first. A negative
        // result is an error and counts as no match.
        if (dwarf_haspc(unit, address - bias) <= 0)
            continue;
        Dwarf_Line* found = dwarf_getsrc_die(unit, address - bias);
        if (!found || dwarf_lineno(found, lineNumber) != 0)
            return nullptr;
        return dwarf_linesrc(found, nullptr, nullptr);
    }
    return nullptr;
}

std::string describe(Dwfl* dwfl, uint64_t address, bool returnAddress) {
    // A call can be the last instruction of a function, and its return address then belongs to the
    // next one. Return address 0x1005 is looked up as 0x1004; the zero check prevents wrapping
    // round.
    const uint64_t lookup = returnAddress && address > 0 ? address - 1 : address;
    Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, lookup) : nullptr;
    if (!module)
        return " Unknown \t\t" + hex8(0) + ":" + hex8(address) + "!";

    Dwarf_Addr start = 0;
    const char* modulePath =
        dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    GElf_Off symbolOffset = 0;
    GElf_Sym symbol;
    const char* name =
        dwfl_module_addrinfo(module, lookup, &symbolOffset, &symbol, nullptr, nullptr, nullptr);

    uint64_t section = 0;
    uint64_t offset = address - start;
    Dwarf_Addr relative = lookup;
    Dwarf_Addr bias = 0;
    if (Elf_Scn* scn = dwfl_module_address_section(module, &relative, &bias)) {
        section = elf_ndxscn(scn);
        // Adds back the byte taken off for the lookup: a lookup at section offset 0x1F prints 0x20
        // for a return address.
        offset = relative + (address - lookup);
    }

    std::string line = name && *name ? demangle(name) : std::string(" Unknown ");
    line += "\t\t" + hex8(section) + ":" + hex8(offset) + "!" + (modulePath ? modulePath : "");
    if (name && *name) {
        int lineNumber = 0;
        const char* file = nullptr;
        if (Dwfl_Line* source = dwfl_module_getsrc(module, lookup))
            file = dwfl_lineinfo(source, nullptr, &lineNumber, nullptr, nullptr, nullptr);
        else
            file = lineFromUnits(module, lookup, &lineNumber);
        if (file && lineNumber > 0)
            line += " -- Line " + std::to_string(lineNumber) + " file " + file;
    }
    return oneLine(line);
}

} // namespace

std::vector<std::string> platCrashSymbolize(const std::vector<uint64_t>& frames,
                                            const std::string& moduleMap) {
    // Debug information is looked for on this machine only.
    ::unsetenv("DEBUGINFOD_URLS");

    static char* debuginfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {
        dwfl_linux_proc_find_elf,
        dwfl_standard_find_debuginfo,
        nullptr,
        &debuginfoPath,
    };

    Dwfl* dwfl = dwfl_begin(&callbacks);
    if (dwfl) {
        std::string text = moduleMap;
        // An empty map opens no stream, so no module is reported and each frame comes out as
        // unknown.
        FILE* maps = text.empty() ? nullptr : ::fmemopen(text.data(), text.size(), "r");
        dwfl_report_begin(dwfl);
        if (maps) {
            dwfl_linux_proc_maps_report(dwfl, maps);
            std::fclose(maps);
        }
        dwfl_report_end(dwfl, nullptr, nullptr);
    }

    std::vector<std::string> lines;
    lines.reserve(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        lines.push_back(describe(dwfl, frames[i], i > 0));
    if (dwfl)
        dwfl_end(dwfl);
    return lines;
}
