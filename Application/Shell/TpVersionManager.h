#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// Who the program is and where its files are: the maker, product and
/// version texts, the version banner, the registry key, and the program and
/// per-user folders. The texts are fixed; the folders are the platform
/// class's (`TpWinVersionManager`), which publishes itself as the
/// process-wide version manager when it is first made.
///
/// Threads: any; nothing changes after construction.
class TpVersionManager {
public:
    virtual ~TpVersionManager();
    TpVersionManager(const TpVersionManager&) = delete;
    TpVersionManager& operator=(const TpVersionManager&) = delete;

    /// The published version manager (the platform's, made on first use).
    static TpVersionManager* instance();

    ktString::IString maker() const;        ///< "Verniq"
    ktString::IString productName() const;  ///< "Quillmere Nuvex Edition"
    ktString::IString majorVersion() const; ///< "2.0"
    ktString::IString version() const;      ///< "2.0.2"
    ktString::IString fullVersion() const;  ///< "2.0.2.495"
    ktString::IString buildNumber() const;  ///< "431100"
    /// Year, month, day, hour and minute of the build: "201403120732".
    ktString::IString buildStamp() const;
    /// The build stamp as a date text: "2014 03 12 07 32".
    ktString::IString buildDateText() const;
    int32_t releaseYear() const; ///< 2014
    /// "\n<product> <full version> <build date> (Build <build number>)\n".
    ktString::IString versionBanner() const;
    /// The per-user data folder relative to the application-data folder:
    /// maker, product and major version separated by backslashes.
    ktString::IString dataFolderRelative() const;
    /// "SOFTWARE\\Verniq\\Quillmere Atlas\\2.0".
    ktString::IString registryKey() const;

    virtual ktString::IString productCode() const = 0;
    /// The folder of the program file, without a trailing separator.
    virtual ktString::IString programFolder() const = 0;
    /// The full path of `relative` under the user's application-data folder,
    /// not created; empty when that folder cannot be resolved.
    virtual ktString::IString appDataPath(const ktString::IString& relative) const = 0;

    /// `appDataPath` of the per-user data folder.
    ktString::IString dataFolder() const { return appDataPath(dataFolderRelative()); }

protected:
    TpVersionManager() = default;
    /// Makes `manager` the published one (null: none).
    static void publish(TpVersionManager* manager);
};
