#include "Components/Platform/Resources/Resources.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Resources/SystemModulesPrivate.h"
#include "Components/Platform/Shell/Mapi.h"

#include <cstring>

namespace {

// The stand-ins of system libraries the program loads by name. A module
// answers only while what backs it is installed.
struct SystemModule {
    const char16_t* name;
    bool (*available)();
    const char* procName;
    FARPROC proc;
};

const SystemModule kModules[] = {
    {u"MAPI32.DLL", [] { return !platMailTool().empty(); }, "MAPISendMail",
     reinterpret_cast<FARPROC>(&MAPISendMail)},
};

// A module's handle is the address of its entry: never a pack's.
HMODULE handleOf(const SystemModule& module) {
    return reinterpret_cast<HMODULE>(const_cast<SystemModule*>(&module));
}

const SystemModule* moduleOf(HMODULE handle) {
    for (const SystemModule& m : kModules)
        if (handleOf(m) == handle)
            return &m;
    return nullptr;
}

} // namespace

bool platIsSystemModule(HMODULE module) {
    return module && moduleOf(module) != nullptr;
}

HMODULE LoadLibraryW(LPCWSTR name) {
    const std::u16string wanted = platAsciiLower(name ? name : u"");
    for (const SystemModule& m : kModules) {
        if (wanted == platAsciiLower(m.name) && m.available())
            return handleOf(m);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    const SystemModule* m = moduleOf(module);
    if (m && name && std::strcmp(name, m->procName) == 0)
        return m->proc;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
