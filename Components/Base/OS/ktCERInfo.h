#pragma once

#include "Components/Base/Utility/ktString.h"

namespace ktCER {

/// What the crash-report client needs to know of the application: product
/// texts for the report sender, and the folders of the program and of the
/// report files. The application implements it (`TpWinCERInfo`), creates
/// one at start-up and hands it to `CERClient::install`, which keeps it (not
/// owned) for the rest of the run.
///
/// The client reads every answer when it is installed (and again on
/// `CERClient::refreshInfo`), never during a crash, so an implementation
/// may allocate and may be slow.
/// Threads: called on the thread that installs the client.
class ICERInfo {
public:
    virtual ~ICERInfo();

    /// The value of the sender's /UPITOKEN switch: the path of the
    /// product's "upiconfig.xml".
    virtual ktString::IString upiTokenPath() = 0;
    /// The `name` attribute of the sender's product information.
    virtual ktString::IString productName() = 0;
    /// The folder of the sender program, ending with a separator.
    virtual ktString::IString programFolder() = 0;
    /// The folder of the dump, the log and the counters file.
    virtual ktString::IString dataFolder() = 0;
    /// The first line of the log; empty by default.
    virtual ktString::IString logHeader();
    /// True: after a crash no sender is started.
    virtual bool isReportingOff() = 0;
    /// The `build_version` attribute.
    virtual ktString::IString buildVersion() = 0;
    /// The `registry_version` attribute.
    virtual ktString::IString registryVersion() = 0;
    /// The value of /CADSETTINGSPATH: the registry key of the report
    /// settings, which also holds the sender's service address ("Server").
    virtual ktString::IString settingsRegistryPath() = 0;
    /// The folder of the sample description ("exampleDesc.htm"), ending with
    /// a separator; the sender runs in it.
    virtual ktString::IString sampleDescriptionFolder() = 0;
    /// The value of /APPICON: the full path of the program file.
    virtual ktString::IString programPath() = 0;
    /// The value of /APPICONID.
    virtual int iconId() = 0;
    /// The value of /APPLOCALEID and the `registry_localeID` attribute.
    virtual int localeId() = 0;
};

} // namespace ktCER
