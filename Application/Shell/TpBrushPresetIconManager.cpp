#include "Application/Shell/TpBrushPresetIconManager.h"

#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"

using ktString::IString;

namespace {

TpBrushPresetIconManager* gPublishedIcons = nullptr;

} // namespace

TpBrushPresetIconManager::TpBrushPresetIconManager(const IString& dataFolderRelative)
    : installedFolderName_(kInstalledFolderName),
      userIconPath_(ktOS::joinPath(dataFolderRelative, IString(kInstalledFolderName))),
      textureFolderName_(kTextureFolderName),
      textureIconPath_(ktOS::joinPath(dataFolderRelative, IString(kTextureFolderName))) {}

TpBrushPresetIconManager::~TpBrushPresetIconManager() {
    if (gPublishedIcons == this)
        gPublishedIcons = nullptr;
}

TpBrushPresetIconManager* TpBrushPresetIconManager::instance() {
    return gPublishedIcons;
}

void TpBrushPresetIconManager::publish(TpBrushPresetIconManager* manager) {
    gPublishedIcons = manager;
}

bool TpBrushPresetIconManager::findIconFile(const IString& name, IString& path) {
    const IString folders[] = {userIconFolder(), textureIconFolder(), installedIconFolder()};
    for (const IString& folder : folders) {
        if (folder.isEmpty())
            continue;
        path = ktOS::joinPath(folder, name);
        if (ktOS::exists(path.asWChar()))
            return true;
    }
    return false;
}

bool TpBrushPresetIconManager::isResourceIconName(const IString& name) {
    static const IString prefix(u"palette_");
    return name.length() >= prefix.length() &&
           name.substr(0, prefix.length()).compareNoCase(prefix) == 0;
}

bool TpBrushPresetIconManager::isAcceptedIconSize(int32_t width, int32_t height) {
    return width == height && (width == 40 || width == 36 || width == 80 || width == 72);
}
