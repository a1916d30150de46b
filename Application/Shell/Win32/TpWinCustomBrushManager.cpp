/*
 * Finds the brush and texture folders through the version manager and keeps each in a string,
 * where empty means not yet known. A lookup that gives an empty path is therefore tried again at
 * the next call.
 */
#include "Application/Shell/Win32/TpWinCustomBrushManager.h"

#include "Application/Shell/Win32/TpWinVersionManager.h"
#include "Components/Base/OS/ktOSFilename.h"

using ktString::IString;

TpWinCustomBrushManager* TpWinCustomBrushManager::instance() {
    static TpWinCustomBrushManager manager;
    publish(&manager);
    return &manager;
}

TpWinCustomBrushManager::TpWinCustomBrushManager()
    : TpCustomBrushManager(TpWinVersionManager::instance()->dataFolderRelative()) {}

TpWinCustomBrushManager::~TpWinCustomBrushManager() = default;

IString TpWinCustomBrushManager::installedTextureFolder() {
    if (installedFolder_.isEmpty()) {
        const IString program = TpWinVersionManager::instance()->programFolder();
        // Joining an empty program folder would yield a non-empty path, which would then be kept
        // for good.
        if (!program.isEmpty())
            installedFolder_ = ktOS::joinPath(program, IString(kInstalledTextureFolderName));
    }
    return installedFolder_;
}

IString TpWinCustomBrushManager::customBrushFolder() {
    if (customFolder_.isEmpty())
        customFolder_ = TpWinVersionManager::instance()->makeAppDataFolder(customBrushPath());
    return customFolder_;
}

IString TpWinCustomBrushManager::userTextureFolder() {
    if (userFolder_.isEmpty())
        userFolder_ = TpWinVersionManager::instance()->makeAppDataFolder(userTexturePath());
    return userFolder_;
}

void TpWinCustomBrushManager::setCustomBrushFolder(const IString& folder) {
    // The path is taken as given and no folder is made. An empty one brings the default back at
    // the next `customBrushFolder`.
    customFolder_ = folder;
}
