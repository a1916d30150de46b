#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class TpBrushParameters;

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

    /// Whether an icon of that file name can be shown: a "palette_" name
    /// when the program's resources hold the picture, any other name when
    /// a file of an accepted size is found in the folders.
    virtual bool hasIcon(const ktString::IString& name) = 0;

    /// A name of the program's own icon pictures: "palette_" in any case.
    static bool isResourceIconName(const ktString::IString& name);
    /// 40 x 40, 36 x 36, 80 x 80 and 72 x 72 only.
    static bool isAcceptedIconSize(int32_t width, int32_t height);

    // Icon names. An icon has three states, each a PNG file: the normal
    // name + ".png", name + "_over.png" (hover) and name + "_press.png";
    // marking menus use a second family, name + "_MM", of which they show
    // the normal and hover states.

    /// The palette icon of a media type 0 to 23 ("palette_pencil" ...
    /// "palette_customBrush"; the smudge family's by their preset id when
    /// it is one of the factory's), empty for any other type.
    static void iconNameForParameters(const TpBrushParameters& parameters, ktString::IString& name);
    /// The palette icon of the factory's Synthetic Paint (100 to 117) and
    /// Smudge (149 to 157) presets; other ids leave `name` unchanged.
    static void iconNameForPresetId(int32_t presetId, ktString::IString& name);
    /// The marking-menu icon of a media type 0 to 23, empty for any other.
    static void markingMenuIconName(int32_t mediaType, ktString::IString& name);
    /// The last component of a path without its extension, and the same
    /// followed by "_MM".
    static void iconBaseName(const ktString::IString& path, ktString::IString& name);
    static void markingMenuIconBaseName(const ktString::IString& path, ktString::IString& name);
    /// name + ".png"; empty for an empty name.
    static void iconFileName(const ktString::IString& name, ktString::IString& file);
    /// The three state files of a name; three empty texts for an empty one.
    static void iconStateFileNames(const ktString::IString& name, ktString::IString& normal,
                                   ktString::IString& hover, ktString::IString& pressed);
    static void iconStateFileNamesForParameters(const TpBrushParameters& parameters,
                                                ktString::IString& normal, ktString::IString& hover,
                                                ktString::IString& pressed);
    static void iconStateFileNamesForPath(const ktString::IString& path, ktString::IString& normal,
                                          ktString::IString& hover, ktString::IString& pressed);
    static void markingMenuStateFileNames(int32_t mediaType, ktString::IString& normal,
                                          ktString::IString& hover, ktString::IString& pressed);
    static void markingMenuStateFileNamesForPath(const ktString::IString& path,
                                                 ktString::IString& normal,
                                                 ktString::IString& hover,
                                                 ktString::IString& pressed);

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
