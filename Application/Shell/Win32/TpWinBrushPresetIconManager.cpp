/*
 * Finds the folders that hold brush-preset icons and turns an icon name into a picture. A name
 * leads either to a picture in the program's resources or, through the base class's search, to a
 * file that is decoded and checked for size. loadIconBitmap() builds on loadIconPicture() and
 * converts its result for GDI, while readIconFile() is a separate path that yields the program's
 * own image type. The folder paths are cached in members without a lock.
 */
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"

#include "Application/Shell/Win32/TpWinVersionManager.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/Platform/Imaging/Gdiplus.h"

#include <memory>

using ktString::IString;

TpWinBrushPresetIconManager* TpWinBrushPresetIconManager::instance() {
    static TpWinBrushPresetIconManager manager;
    // Publishing on every call makes this manager the current one again, even if another was
    // published in between.
    publish(&manager);
    return &manager;
}

TpWinBrushPresetIconManager::TpWinBrushPresetIconManager()
    : TpBrushPresetIconManager(TpWinVersionManager::instance()->dataFolderRelative()) {}

TpWinBrushPresetIconManager::~TpWinBrushPresetIconManager() = default;

IString TpWinBrushPresetIconManager::installedIconFolder() {
    // An empty string means "not worked out yet". If the program folder is unknown the member
    // stays empty, so the next call tries again instead of keeping the failure.
    if (installedFolder_.isEmpty()) {
        const IString program = TpWinVersionManager::instance()->programFolder();
        if (!program.isEmpty())
            installedFolder_ = ktOS::joinPath(program, IString(kInstalledFolderName));
    }
    return installedFolder_;
}

IString TpWinBrushPresetIconManager::userIconFolder() {
    // The folder is created as part of working out the path, so once a path is kept, later calls
    // do not recreate a folder deleted meanwhile.
    if (userFolder_.isEmpty())
        userFolder_ = TpWinVersionManager::instance()->makeAppDataFolder(userIconPath());
    return userFolder_;
}

IString TpWinBrushPresetIconManager::textureIconFolder() {
    if (textureFolder_.isEmpty())
        textureFolder_ = TpWinVersionManager::instance()->makeAppDataFolder(textureIconPath());
    return textureFolder_;
}

Gdiplus::Bitmap* TpWinBrushPresetIconManager::loadIconPicture(const IString& name) {
    if (name.isEmpty())
        return nullptr;
    // Resource names are settled before any file search, so a file of the same name is not
    // considered. Without a resource manager the result is null, with no fallback to a file.
    if (isResourceIconName(name)) {
        ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
        return resources ? resources->loadDataImage(name) : nullptr;
    }
    IString path;
    if (!findIconFile(name, path))
        return nullptr;
    // GDI+ constructors report a bad file through GetLastStatus() rather than by throwing, so both
    // the pointer and the status are tested. A bitmap made from a file keeps that file locked
    // until it is deleted, so callers should not hold on to the result longer than needed.
    std::unique_ptr<Gdiplus::Bitmap> icon(new (std::nothrow)
                                              Gdiplus::Bitmap(path.asWChar(), FALSE));
    if (!icon || icon->GetLastStatus() != Gdiplus::Ok ||
        !isAcceptedIconSize(int32_t(icon->GetWidth()), int32_t(icon->GetHeight())))
        return nullptr;
    // Until this point the smart pointer frees a rejected picture; from here on the caller owns
    // it.
    return icon.release();
}

ilImageRef TpWinBrushPresetIconManager::readIconFile(const IString& path) {
    if (ktImageFileService::installed())
        return TpBrushPresetIconManager::readIconFile(path);
    std::unique_ptr<Gdiplus::Bitmap> picture(new (std::nothrow)
                                                 Gdiplus::Bitmap(path.asWChar(), FALSE));
    // An unreadable file gives an empty reference, and unlike in loadIconPicture() the size is not
    // checked here.
    if (!picture || picture->GetLastStatus() != Gdiplus::Ok)
        return ilImageRef();
    return loadImageWithGdiplus(picture.get(), path, nullptr, nullptr, true, true);
}

HBITMAP TpWinBrushPresetIconManager::loadIconBitmap(const IString& name) {
    // The picture is only a source for the conversion and is freed on return, which also releases
    // the lock on its file.
    std::unique_ptr<Gdiplus::Bitmap> icon(loadIconPicture(name));
    return icon ? gdiplusBitmapToHBITMAP(icon.get()) : nullptr;
}
