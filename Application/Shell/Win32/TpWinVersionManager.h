#pragma once

#include "Application/Shell/TpVersionManager.h"

/// The version manager of this platform: the program folder is the folder
/// of the program file, and the application-data folder is the platform's
/// (the XDG data folder). The one instance is made on first use, publishes
/// itself as the process-wide version manager and lives until exit.
/// Threads: any.
class TpWinVersionManager : public TpVersionManager {
public:
    static TpWinVersionManager* instance();

    ~TpWinVersionManager() override;

    /// "KLN010".
    ktString::IString productCode() const override;
    ktString::IString programFolder() const override;
    ktString::IString appDataPath(const ktString::IString& relative) const override;
    /// The full path of the program file.
    ktString::IString programPath() const;
    /// `appDataPath` of `relative`, with every missing level made; empty
    /// when the folder cannot be resolved or made.
    ktString::IString makeAppDataFolder(const ktString::IString& relative) const;

private:
    TpWinVersionManager();
};
