/*
 * Supplies what error reporting needs to know about the program: its name and versions, its
 * folders, its language and whether reporting is switched off. The constructor takes product data,
 * paths, a language source and a Windows version test, so the answers can be driven without the
 * real program; createForProgram() fills them from the version and locale managers. The
 * folder-based paths all build on programFolder(), which ends in a slash unless it is empty.
 */
#include "Application/Shell/Win32/TpWinCERInfo.h"

#include "Application/Shell/TpLocaleManager.h"
#include "Application/Shell/Win32/TpWinVersionManager.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSVersion.h"

#include <cstdlib>
#include <utility>

using ktString::IString;

// A null version test is replaced by the global function. The leading :: is needed there because
// the parameter of the same name hides it.
TpWinCERInfo::TpWinCERInfo(TpCERProductInfo product, IString programPath, IString dataFolder,
                           LanguageIdSource languageId, VersionTest isWindows8OrLater)
    : product_(std::move(product)), programPath_(std::move(programPath)),
      dataFolder_(std::move(dataFolder)), languageId_(std::move(languageId)),
      isWindows8OrLater_(isWindows8OrLater ? isWindows8OrLater : &::isWindows8OrLater) {}

TpWinCERInfo::~TpWinCERInfo() = default;

TpWinCERInfo* TpWinCERInfo::createForProgram() {
    TpWinVersionManager* version = TpWinVersionManager::instance();
    TpCERProductInfo product{version->productName(), version->buildStamp(), version->buildNumber(),
                             version->version()};
    // The caller owns the returned object. The language is passed as a function rather than a
    // value, so each query sees the language current at that moment.
    return new TpWinCERInfo(std::move(product), version->programPath(), version->dataFolder(),
                            [] { return int(TpLocaleManager::instance()->currentLanguageId()); });
}

const char16_t* TpWinCERInfo::localeFolder(int languageId) {
    // Only exact ids match. Another regional variant of a listed language gets en_US, as does the
    // 0 that localeId() returns when it has no source.
    switch (languageId) {
    case 1028:
        return u"zh_TW";
    case 1031:
        return u"de_DE";
    case 1036:
        return u"fr_FR";
    case 1040:
        return u"it_IT";
    case 1041:
        return u"ja_JP";
    case 1042:
        return u"ko_KR";
    case 2052:
        return u"zh_CN";
    case 3082:
        return u"es_ES";
    default:
        return u"en_US";
    }
}

IString TpWinCERInfo::upiTokenPath() {
    return programFolder() + IString(u"UPI/upiconfig.xml");
}

IString TpWinCERInfo::productName() {
    return product_.productName;
}

IString TpWinCERInfo::programFolder() {
    const ktOS::Filename program(programPath_);
    IString folder = program.directory();
    // The empty test guards the index, since length() - 1 has no valid character in an empty
    // string. A directory of C:/App becomes C:/App/, while C:/ stays as it is.
    if (!folder.isEmpty() && folder[folder.length() - 1] != u'/')
        folder.append(u'/');
    return folder;
}

IString TpWinCERInfo::dataFolder() {
    // The folder is created when asked for, not at construction. A failure to create it is ignored
    // and the path is returned all the same, so callers cannot take its existence for granted.
    if (!dataFolder_.isEmpty()) {
        ktOS::File folder(dataFolder_);
        if (!folder.isDirectory())
            (void)folder.makeDirectories();
    }
    return dataFolder_;
}

bool TpWinCERInfo::isReportingOff() {
    // Only the presence of the variable counts, not its value: setting it to 0 turns reporting off
    // as well.
    return isWindows8OrLater_() || std::getenv("KLV_TURN_OFF_CER") != nullptr;
}

IString TpWinCERInfo::buildVersion() {
    // A stamp of 20 and a build number of 7 give 20-7.
    return product_.buildStamp + IString(u"-") + product_.buildNumber;
}

IString TpWinCERInfo::registryVersion() {
    return product_.version;
}

IString TpWinCERInfo::settingsRegistryPath() {
    return IString(u"SOFTWARE\\Verniq\\QuillmereAtlas\\2011\\CER\\Settings");
}

IString TpWinCERInfo::sampleDescriptionFolder() {
    // For language id 1041 this gives the program folder followed by CER/ja_JP/. The trailing
    // slash lets a file name be appended directly.
    return programFolder() + IString(u"CER/") + IString(localeFolder(localeId())) + IString(u"/");
}

IString TpWinCERInfo::programPath() {
    return programPath_;
}

int TpWinCERInfo::iconId() {
    return 201;
}

int TpWinCERInfo::localeId() {
    return languageId_ ? languageId_() : 0;
}
