#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

/// Where custom brush textures live: the textures installed beside the
/// program ("BrushPresetTextures"), the user's imported textures
/// ("BrushTextures" in the per-user data folder) and the folder offered for
/// brush files in file dialogs ("CustomBrushes" in the per-user data folder
/// at first, then the last folder the user chose). The platform's class
/// supplies the absolute folders; this base holds their names and reads,
/// writes, copies and deletes textures by file name.
///
/// Texture names come from preset files, brush sets and recordings, so only
/// bare file names are accepted: a name with a folder separator, "." or
/// ".." is treated as a texture that does not exist by every operation
/// (otherwise a brush set could read, copy or delete any file of the user).
/// Installed textures are never written or deleted.
///
/// The one instance is the platform's (`TpWinCustomBrushManager::instance`),
/// published through `publish`. Threads: UI thread.
class TpCustomBrushManager {
public:
    virtual ~TpCustomBrushManager();
    TpCustomBrushManager(const TpCustomBrushManager&) = delete;
    TpCustomBrushManager& operator=(const TpCustomBrushManager&) = delete;

    /// The published manager, or null before the platform's is made.
    static TpCustomBrushManager* instance();

    /// The program's folder joined with "BrushPresetTextures".
    virtual ktString::IString installedTextureFolder() = 0;
    /// The folder offered for brush files: the per-user "CustomBrushes"
    /// (made when missing) until `setCustomBrushFolder` names another.
    virtual ktString::IString customBrushFolder() = 0;
    /// The per-user "BrushTextures", made when missing.
    virtual ktString::IString userTextureFolder() = 0;
    /// Replaces the folder `customBrushFolder` answers, for this run.
    virtual void setCustomBrushFolder(const ktString::IString& folder) = 0;

    /// True with the path of the texture in the installed folder, else in
    /// the user's folder. Otherwise false, the path left at the user's
    /// folder (the installed one when the user's has no path); for a name
    /// that is not a bare file name, false with an empty path.
    bool findTextureFile(const ktString::IString& name, ktString::IString& path);
    /// The texture of that name read through the image file service; null
    /// for an empty or unsafe name (the disk is not touched) or when it
    /// cannot be read.
    ilImageRef loadTexture(const ktString::IString& name);
    /// Writes the picture as TIFF under the name into the user's folder,
    /// even when an installed texture has that name (installation data is
    /// never overwritten). The write's result; false for a null picture or
    /// an unsafe name.
    bool saveTexture(ilImage* image, const ktString::IString& name);
    /// Deletes the user's texture of that name; failures are ignored.
    void deleteTexture(const ktString::IString& name);
    /// Copies sourceFolder/sourceName to targetFolder/targetName; false when
    /// either name is unsafe, the source is missing or the copy failed.
    static bool copyTextureFile(const ktString::IString& sourceName,
                                const ktString::IString& targetName,
                                const ktString::IString& targetFolder,
                                const ktString::IString& sourceFolder);
    /// A name for a new texture of the user's folder: a new identifier's
    /// text and ".tif"; when none can be made, "DIY-<n>.tif" with the first
    /// n that names no file there, so that two imports never share a file.
    ktString::IString newTextureName();

    static constexpr char16_t kUserTextureFolderName[] = u"BrushTextures";
    static constexpr char16_t kCustomBrushFolderName[] = u"CustomBrushes";
    static constexpr char16_t kInstalledTextureFolderName[] = u"BrushPresetTextures";

    /// The two user folders relative to the application-data folder.
    const ktString::IString& userTexturePath() const { return userTexturePath_; }
    const ktString::IString& customBrushPath() const { return customBrushPath_; }

protected:
    /// `dataFolderRelative`: the per-user data folder relative to the
    /// application-data folder, read once here.
    explicit TpCustomBrushManager(const ktString::IString& dataFolderRelative);
    static void publish(TpCustomBrushManager* manager);

private:
    ktString::IString userTextureName_;
    ktString::IString userTexturePath_;
    ktString::IString customBrushName_;
    ktString::IString customBrushPath_;
    ktString::IString installedTextureName_;
};
