#pragma once

#include "Application/Shell/TpCustomBrushManager.h"

/// The custom-brush folders of this platform: the installed textures beside
/// the program file, the user's textures and brush files under the
/// application-data folder (made when missing). Each path is worked out on
/// its first use and kept; `setCustomBrushFolder` replaces the brush-file
/// folder for the rest of the run.
///
/// The one instance is made by `instance` (which publishes it as the
/// process-wide custom-brush manager) and lives until exit. Threads: UI
/// thread.
class TpWinCustomBrushManager : public TpCustomBrushManager {
public:
    /// Made on the first call; every call publishes it again.
    static TpWinCustomBrushManager* instance();

    TpWinCustomBrushManager();
    ~TpWinCustomBrushManager() override;

    ktString::IString installedTextureFolder() override;
    ktString::IString customBrushFolder() override;
    ktString::IString userTextureFolder() override;
    void setCustomBrushFolder(const ktString::IString& folder) override;

private:
    ktString::IString installedFolder_;
    ktString::IString customFolder_;
    ktString::IString userFolder_;
};
