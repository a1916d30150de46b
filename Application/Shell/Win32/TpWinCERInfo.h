#pragma once

#include "Components/Base/OS/ktCERInfo.h"
#include "Components/Base/Utility/ktString.h"

#include <functional>

/// The product texts that a crash report names.
struct TpCERProductInfo {
    ktString::IString productName; ///< "Quillmere Nuvex Edition"
    ktString::IString buildStamp;  ///< "201403120732"
    ktString::IString buildNumber; ///< "431100"
    ktString::IString version;     ///< "2.0.2"
};

/// The application's answers to the crash-report client: product texts,
/// the program's folders and the per-user data folder where the report
/// files go. Start-up makes one with `new`, hands it to the client and
/// never deletes it.
///
/// Folders end with "/": the program folder is the folder of the program
/// file; the sample description lies in "CER/<locale>/" below it, the
/// locale chosen by the current language id (1028 "zh_TW", 1031 "de_DE",
/// 1036 "fr_FR", 1040 "it_IT", 1041 "ja_JP", 1042 "ko_KR", 2052 "zh_CN",
/// 3082 "es_ES", any other "en_US").
///
/// Reporting is off on Windows 8 or later (the version answers of the
/// system say so) or when "KLV_TURN_OFF_CER" is set to anything.
/// Threads: the UI thread.
class TpWinCERInfo : public ktCER::ICERInfo {
public:
    /// The current language id, asked at each call (the locale manager's).
    using LanguageIdSource = std::function<int()>;
    using VersionTest = bool (*)();

    /// `programPath` is the full path of the program file; `dataFolder` the
    /// per-user data folder (made when first asked for). The version test
    /// answers whether the system is Windows 8 or later.
    TpWinCERInfo(TpCERProductInfo product, ktString::IString programPath,
                 ktString::IString dataFolder, LanguageIdSource languageId,
                 VersionTest isWindows8OrLater = nullptr);
    ~TpWinCERInfo() override;

    /// A new configuration of this program (the caller owns it): the texts
    /// of the version manager, the program file, the per-user data folder
    /// and the locale manager's current language.
    static TpWinCERInfo* createForProgram();

    ktString::IString upiTokenPath() override;
    ktString::IString productName() override;
    ktString::IString programFolder() override;
    /// Made, with its parents, when missing.
    ktString::IString dataFolder() override;
    bool isReportingOff() override;
    ktString::IString buildVersion() override;
    ktString::IString registryVersion() override;
    ktString::IString settingsRegistryPath() override;
    ktString::IString sampleDescriptionFolder() override;
    ktString::IString programPath() override;
    int iconId() override;
    int localeId() override;

    /// The locale folder name of a language id.
    static const char16_t* localeFolder(int languageId);

private:
    TpCERProductInfo product_;
    ktString::IString programPath_;
    ktString::IString dataFolder_;
    LanguageIdSource languageId_;
    VersionTest isWindows8OrLater_;
};
