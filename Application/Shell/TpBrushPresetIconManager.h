#pragma once

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <map>
#include <vector>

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
/// Every icon produced is kept in a cache under the exact file name it was
/// asked for (letter case counts), so an icon is decoded at most once per
/// run; a missing icon is not remembered and is looked for again.
///
/// The one instance is the platform's (`TpWinBrushPresetIconManager::instance`),
/// published through `publish`. Threads: UI thread (the cache has no lock).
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

    /// The icon of that file name, null when there is none: the cached
    /// picture; a "palette_" name from the program's pictures (no size
    /// test); any other name from the first folder holding the file, kept
    /// only when its size is accepted. Pictures found are cached.
    virtual ilImageRef loadIcon(const ktString::IString& name);
    /// Whether an icon of that file name can be shown (`loadIcon`).
    bool hasIcon(const ktString::IString& name);
    /// All three state files of the name are icons.
    bool hasAllIconStates(const ktString::IString& name);
    /// The cache entry of exactly that name, or null.
    ilImageRef cachedIcon(const ktString::IString& name) const;
    /// Stores the picture under the name, replacing an earlier one; a null
    /// picture does nothing.
    void cacheIcon(const ktString::IString& name, const ilImageRef& image);

    /// The icons of the installed or the user's icon folder, one entry per
    /// icon (its normal state's file) in ascending order: PNG files whose
    /// base name neither begins with "palette_" nor ends with "@2x",
    /// "_over" or "_press" (any letter case). False when the folder has no
    /// path or cannot be listed.
    bool listInstalledIcons(std::vector<ktOS::Filename>& icons);
    /// As above for the user's folder; when it holds no icon and
    /// `copySampleWhenEmpty` is set, the installed "Sample" icon is copied
    /// in first and the folder listed again.
    bool listUserIcons(std::vector<ktOS::Filename>& icons, bool copySampleWhenEmpty);
    /// Copies the three state files of the name from the installed folder
    /// into the user's, never over a file there; true when each was copied
    /// or already there.
    bool copyInstalledIcons(const ktString::IString& name);
    /// Writes the picture as PNG under the bare file name into the texture
    /// icon folder; false for a null picture, a name that is not a bare
    /// file name, or when the write fails.
    bool saveTextureIcon(ilImage* image, const ktString::IString& fileName);
    /// Deletes the icon states and marking-menu states made for a texture
    /// (by its base name) from the texture icon folder; false only for an
    /// empty path or one whose base name is not a bare file name.
    bool deleteTextureIcons(const ktString::IString& texturePath);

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
    /// Decodes the file at the path; null when it cannot. Through the
    /// installed image file service.
    virtual ilImageRef readIconFile(const ktString::IString& path);

private:
    bool listIcons(const ktString::IString& folder, std::vector<ktOS::Filename>& icons);

    ktString::IString installedFolderName_;
    ktString::IString userIconPath_;
    ktString::IString textureFolderName_;
    ktString::IString textureIconPath_;
    std::map<ktString::IString, ilImageRef> cache_;
};
