#pragma once

#include "Components/Base/Utility/ktString.h"

/// Where custom brush textures live: the textures installed beside the
/// program ("BrushPresetTextures"), the user's imported textures
/// ("BrushTextures" in the per-user data folder) and the folder offered for
/// brush files in file dialogs ("CustomBrushes" in the per-user data folder
/// at first, then the last folder the user chose). The platform's class
/// supplies the absolute folders; this base holds their names.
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
