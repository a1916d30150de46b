/*
 * Answers requests for system libraries by name from a fixed table. LoadLibraryW matches a name
 * against the table and hands out the address of the matching row as the handle; GetProcAddress
 * turns that handle back into the row and searches its entry points. FreeLibrary recognises the
 * same handles through platIsSystemModule and leaves them alone, so no load count is kept. The
 * tables are constant, so lookups here take no lock.
 */
#include "Components/Platform/Resources/Resources.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Input/Dwm.h"
#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/Input/Wintab.h"
#include "Components/Platform/Dialogs/RichEditPrivate.h"
#include "Components/Platform/Resources/SystemModulesPrivate.h"
#include "Components/Platform/Shell/Mapi.h"

#include <cstring>

namespace {

struct EntryPoint {
    const char* name;
    FARPROC proc;
};

// Gives functions of different signatures one pointer type so they fit in one table. A caller must
// cast the result back to the real signature before calling it.
template <class F> FARPROC entry(F* function) {
    return reinterpret_cast<FARPROC>(function);
}

const EntryPoint kMapiEntries[] = {
    {"MAPISendMail", entry(&MAPISendMail)},
};

const EntryPoint kUser32Entries[] = {
    {"GetPointerType", entry(&GetPointerType)},
    {"GetPointerTouchInfo", entry(&GetPointerTouchInfo)},
    {"GetPointerPenInfo", entry(&GetPointerPenInfo)},
    {"GetPointerFramePenInfoHistory", entry(&GetPointerFramePenInfoHistory)},
    {"SkipPointerFrameMessages", entry(&SkipPointerFrameMessages)},
};

const EntryPoint kWintabEntries[] = {
    {"WTInfoA", entry(&WTInfoA)},
    {"WTOpenA", entry(&WTOpenA)},
    {"WTClose", entry(&WTClose)},
    {"WTDataPeek", entry(&WTDataPeek)},
    {"WTDataGet", entry(&WTDataGet)},
    {"WTQueuePacketsEx", entry(&WTQueuePacketsEx)},
    {"WTEnable", entry(&WTEnable)},
    {"WTOverlap", entry(&WTOverlap)},
    {"WTQueueSizeSet", entry(&WTQueueSizeSet)},
};

const EntryPoint kDwmapiEntries[] = {
    {"DwmGetWindowAttribute", entry(&DwmGetWindowAttribute)},
};

bool always() {
    return true;
}

// The stand-ins of system libraries the program loads by name to find
// optional calls. A module answers only while what backs it is installed.
struct SystemModule {
    const char16_t* name;
    bool (*available)();
    const EntryPoint* entries;
    size_t count;
};

// Takes the array by reference so that N is deduced from it: kUser32Entries gives 5, and a row
// added there is counted without another edit.
template <size_t N>
constexpr SystemModule describeModule(const char16_t* name, bool (*available)(),
                                      const EntryPoint (&entries)[N]) {
    return SystemModule{name, available, entries, N};
}

// A module that only brings window classes.
constexpr SystemModule describeClassModule(const char16_t* name, bool (*available)()) {
    // With a count of 0 the loop in GetProcAddress never reads the null entries.
    return SystemModule{name, available, nullptr, 0};
}

const SystemModule kModules[] = {
    describeModule(
        u"MAPI32.DLL", [] { return !platMailTool().empty(); }, kMapiEntries),
    describeModule(u"User32.dll", always, kUser32Entries),
    describeModule(u"Dwmapi.dll", always, kDwmapiEntries),
    describeModule(u"Wintab32.dll", always, kWintabEntries),
    // Loading the rich edit library registers its control classes.
    describeClassModule(u"Riched20.dll", PlatDlg::registerRichEditClasses),
};

// A module's handle is the address of its entry: never a pack's.
HMODULE handleOf(const SystemModule& module) {
    return reinterpret_cast<HMODULE>(const_cast<SystemModule*>(&module));
}

// Compares addresses without reading through the handle, so a pack's handle or a stale one can be
// passed; null matches no row.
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
    // "User32" becomes "user32.dll" and matches; a null or empty name gets no extension and
    // matches nothing.
    std::u16string wanted = platAsciiLower(name ? name : u"");
    // A name without an extension means a library, as the system reads it.
    if (!wanted.empty() && wanted.find(u'.') == std::u16string::npos)
        wanted += u".dll";
    for (const SystemModule& m : kModules) {
        // The name is compared first because available() may do real work: search the PATH, or
        // register window classes.
        if (wanted == platAsciiLower(m.name) && m.available())
            return handleOf(m);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    const SystemModule* m = moduleOf(module);
    // Entry names are matched with exact case, unlike module names. A null name or an unknown
    // handle skips the loop and ends in the error below.
    for (size_t i = 0; m && name && i < m->count; ++i)
        if (std::strcmp(name, m->entries[i].name) == 0)
            return m->entries[i].proc;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
