#include "Application/Shell/TpCustomBrushManager.h"

#include "Components/Base/OS/ktOSFilename.h"

using ktString::IString;

namespace {

TpCustomBrushManager* gPublishedBrushes = nullptr;

} // namespace

TpCustomBrushManager::TpCustomBrushManager(const IString& dataFolderRelative)
    : userTextureName_(kUserTextureFolderName),
      userTexturePath_(ktOS::joinPath(dataFolderRelative, IString(kUserTextureFolderName))),
      customBrushName_(kCustomBrushFolderName),
      customBrushPath_(ktOS::joinPath(dataFolderRelative, IString(kCustomBrushFolderName))),
      installedTextureName_(kInstalledTextureFolderName) {}

TpCustomBrushManager::~TpCustomBrushManager() {
    if (gPublishedBrushes == this)
        gPublishedBrushes = nullptr;
}

TpCustomBrushManager* TpCustomBrushManager::instance() {
    return gPublishedBrushes;
}

void TpCustomBrushManager::publish(TpCustomBrushManager* manager) {
    gPublishedBrushes = manager;
}
