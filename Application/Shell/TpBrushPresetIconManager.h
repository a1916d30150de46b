#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// Where brush-preset icons are found: the icon folder installed beside the
/// program ("BrushPresetIcons"), the user's preset icons and the icons made
/// from the user's brush textures (the folders "BrushPresetIcons" and
/// "BrushTextureIcons" of the per-user data folder). The platform's class
/// supplies the three absolute folders; this base holds the folder names and
/// the lookup rules every caller shares.
///
/// Icon files are looked for in the user icon folder, then the texture-icon
/// folder, then the installed folder: the first existing file wins, so a
/// user's icon hides an installed one of the same name. Icons are squares
/// of 40, 36, 80 or 72 pixels; names beginning with "palette_" (in any
/// letter case) are pictures of the program's own resources and never
/// files.
///
/// The one instance is the platform's (`TpWinBrushPresetIconManager::instance`),
/// published through `publish`. Threads: UI thread.
class TpBrushPresetIconManager {
public:
    virtual ~TpBrushPresetIconManager();
    TpBrushPresetIconManager(const TpBrushPresetIconManager&) = delete;
    TpBrushPresetIconManager& operator=(const TpBrushPresetIconManager&) = delete;

    /// The published manager, or null before the platform's is made.
    static TpBrushPresetIconManager* instance();

    /// Absolute folders; empty when a folder is not available.
    virtual ktString::IString installedIconFolder() = 0;
    virtual ktString::IString userIconFolder() = 0;
    virtual ktString::IString textureIconFolder() = 0;

    /// True with the path of the first existing file of that name in the
    /// user, texture-icon and installed folders (folders without a path are
    /// skipped). Otherwise false, the path left at the last folder tried.
    bool findIconFile(const ktString::IString& name, ktString::IString& path);

    /// A name of the program's own icon pictures: "palette_" in any case.
    static bool isResourceIconName(const ktString::IString& name);
    /// 40 x 40, 36 x 36, 80 x 80 and 72 x 72 only.
    static bool isAcceptedIconSize(int32_t width, int32_t height);

    static constexpr char16_t kInstalledFolderName[] = u"BrushPresetIcons";
    static constexpr char16_t kTextureFolderName[] = u"BrushTextureIcons";

    /// The two user folders relative to the application-data folder: the
    /// per-user data folder's relative path joined with the folder name.
    const ktString::IString& userIconPath() const { return userIconPath_; }
    const ktString::IString& textureIconPath() const { return textureIconPath_; }

protected:
    /// `dataFolderRelative`: the per-user data folder relative to the
    /// application-data folder, read once here.
    explicit TpBrushPresetIconManager(const ktString::IString& dataFolderRelative);
    static void publish(TpBrushPresetIconManager* manager);

private:
    ktString::IString installedFolderName_;
    ktString::IString userIconPath_;
    ktString::IString textureFolderName_;
    ktString::IString textureIconPath_;
};
