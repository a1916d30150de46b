/*
 * Reads, writes, copies and deletes brush textures by bare file name, in folders a derived class
 * supplies. Lookup goes through the installed folder and then the user's, while saving and
 * deleting touch the user's folder alone. Each operation tests the name before joining it to a
 * folder, so a name cannot lead out of that folder. Decoding and encoding are left to the
 * installed image file service, without which nothing is loaded or saved.
 */
#include "Application/Shell/TpCustomBrushManager.h"

#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSUuid.h"
#include "Components/Base/Values/ktImageFileService.h"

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
    // Only the manager still published clears the pointer, so destroying one that was already
    // replaced leaves its successor reachable through `instance`.
    if (gPublishedBrushes == this)
        gPublishedBrushes = nullptr;
}

TpCustomBrushManager* TpCustomBrushManager::instance() {
    return gPublishedBrushes;
}

void TpCustomBrushManager::publish(TpCustomBrushManager* manager) {
    gPublishedBrushes = manager;
}

bool TpCustomBrushManager::findTextureFile(const IString& name, IString& path) {
    // Cleared before the name test, so a rejected name cannot leave the caller with a path from an
    // earlier lookup.
    path = IString();
    if (!ktOS::isBareFileName(name))
        return false;
    // Searched first, so an installed texture hides a user's texture of the same name.
    const IString installed = installedTextureFolder();
    if (!installed.isEmpty()) {
        path = ktOS::joinPath(installed, name);
        if (ktOS::exists(path.asWChar()))
            return true;
    }
    const IString user = userTextureFolder();
    if (!user.isEmpty()) {
        path = ktOS::joinPath(user, name);
        if (ktOS::exists(path.asWChar()))
            return true;
    }
    return false;
}

ilImageRef TpCustomBrushManager::loadTexture(const IString& name) {
    ilImageRef image;
    IString path;
    ktImageFileService* service = ktImageFileService::installed();
    // The service is tested first, so without one the folders are not searched at all.
    if (!service || !findTextureFile(name, path))
        return image;
    ktString::CString format;
    service->readImage(image, path, format, nullptr);
    return image;
}

bool TpCustomBrushManager::saveTexture(ilImage* image, const IString& name) {
    if (!image || !ktOS::isBareFileName(name))
        return false;
    const IString user = userTextureFolder();
    ktImageFileService* service = ktImageFileService::installed();
    if (user.isEmpty() || !service)
        return false;
    // The format is TIFF whatever extension the name carries; the name is used as given and no
    // extension is added.
    return service->writeImage(image, ktOS::joinPath(user, name), ktString::CString("TIFF"), 0);
}

void TpCustomBrushManager::deleteTexture(const IString& name) {
    if (!ktOS::isBareFileName(name))
        return;
    const IString user = userTextureFolder();
    if (!user.isEmpty())
        (void)ktOS::deleteFile(ktOS::joinPath(user, name).asWChar());
}

bool TpCustomBrushManager::copyTextureFile(const IString& sourceName, const IString& targetName,
                                           const IString& targetFolder,
                                           const IString& sourceFolder) {
    if (!ktOS::isBareFileName(sourceName) || !ktOS::isBareFileName(targetName) ||
        targetFolder.isEmpty())
        return false;
    const IString source = ktOS::joinPath(sourceFolder, sourceName);
    if (!ktOS::exists(source.asWChar()))
        return false;
    return !ktOS::copyFile(source.asWChar(), ktOS::joinPath(targetFolder, targetName).asWChar(),
                           true)
                .isError();
}

// The name is only chosen here and no file is created. The numbered fallback tests the disk: with
// DIY-1.tif and DIY-2.tif present it answers DIY-3.tif.
IString TpCustomBrushManager::newTextureName() {
    ktOS::Uuid uuid;
    if (uuid.generate()) {
        IString name(uuid.toString().asChar(), ktString::UTF8);
        name.append(u".tif");
        return name;
    }
    const IString user = userTextureFolder();
    for (int32_t n = 1;; ++n) {
        IString name;
        name.format(u"DIY-%d.tif", n);
        // Without a user folder there is nothing to test against, so the first pass answers
        // DIY-1.tif and the loop ends.
        if (user.isEmpty() || !ktOS::exists(ktOS::joinPath(user, name).asWChar()))
            return name;
    }
}
