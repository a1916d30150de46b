/*
 * Finds the program's own folder and its application-data folders, answering with an empty string
 * when a path cannot be had. The constructor publishes the object, so the first call of `instance`
 * also sets the process-wide manager. `programFolder` is cut from `programPath` on each call.
 */
#include "Application/Shell/Win32/TpWinVersionManager.h"

#include "Components/Base/OS/Win32/ktWinSpecialFolders.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Shell/ShellFolders.h"

#include <memory>

using ktString::IString;

namespace {

// Paths of the program and the data folders fit the platform's path limit.
constexpr DWORD kPathUnits = 260;

} // namespace

TpWinVersionManager* TpWinVersionManager::instance() {
    static std::unique_ptr<TpWinVersionManager> manager(new TpWinVersionManager);
    return manager.get();
}

TpWinVersionManager::TpWinVersionManager() {
    publish(this);
}

TpWinVersionManager::~TpWinVersionManager() = default;

IString TpWinVersionManager::productCode() const {
    return IString(u"KLN010");
}

IString TpWinVersionManager::programPath() const {
    char16_t path[kPathUnits + 1] = {};
    const DWORD units = GetModuleFileNameW(nullptr, path, kPathUnits);
    // A path that does not fit is cut short and reported as the full 260 units, so only lengths
    // from 1 to 259 are accepted.
    return units > 0 && units < kPathUnits ? IString(path, units) : IString();
}

IString TpWinVersionManager::programFolder() const {
    const IString path = programPath();
    const uint32_t slash = path.findLastOf(IString(u"/\\"));
    // The separator itself is left out: "C:\Apps\x.exe" gives "C:\Apps". An empty program path has
    // no separator and gives an empty folder.
    return slash == IString::npos ? IString() : path.substr(0, slash);
}

IString TpWinVersionManager::appDataPath(const IString& relative) const {
    char16_t out[kPathUnits] = {};
    if (!getSpecialFolderPath(CSIDL_APPDATA, relative.asWChar(), out, false))
        return IString();
    return IString(out);
}

IString TpWinVersionManager::makeAppDataFolder(const IString& relative) const {
    char16_t out[kPathUnits] = {};
    if (!getSpecialFolderPath(CSIDL_APPDATA, relative.asWChar(), out, true))
        return IString();
    return IString(out);
}
