#pragma once

#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Components/Platform/GDI/DibTypes.h"

namespace Gdiplus {
class Bitmap;
}

/// The brush-preset icon folders of this platform: the installed folder
/// beside the program file, the two user folders under the application-data
/// folder (made when missing). Each path is worked out on its first use and
/// kept. Loads preset icons by name.
///
/// The one instance is made by `instance` (which publishes it as the
/// process-wide icon manager) and lives until exit. Threads: UI thread.
class TpWinBrushPresetIconManager : public TpBrushPresetIconManager {
public:
    /// Made on the first call; every call publishes it again.
    static TpWinBrushPresetIconManager* instance();

    TpWinBrushPresetIconManager();
    ~TpWinBrushPresetIconManager() override;

    ktString::IString installedIconFolder() override;
    ktString::IString userIconFolder() override;
    ktString::IString textureIconFolder() override;

    /// The icon of that name as a codec bitmap, which the caller deletes;
    /// null for an empty name, a missing or unreadable file, and a picture
    /// whose size is not one of the accepted squares. A "palette_" name is
    /// the program's DATA picture of that name (no size test), never a file.
    Gdiplus::Bitmap* loadIconPicture(const ktString::IString& name);
    /// The same icon drawn into a DIB section over transparent black, which
    /// the caller deletes with DeleteObject; null when there is no icon.
    HBITMAP loadIconBitmap(const ktString::IString& name);

protected:
    /// The image file service when one is installed, else the platform's
    /// codecs directly (a shell without the file layer still shows icons).
    ilImageRef readIconFile(const ktString::IString& path) override;

private:
    ktString::IString installedFolder_;
    ktString::IString userFolder_;
    ktString::IString textureFolder_;
};
