#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPersistentData.h"

/// The web pages behind the program's links ("news", "ask questions",
/// "application help document", ...). Each link key (matched exactly,
/// letter case included) has a built-in page; any other key gives the
/// product home page. The pages are settings: the file "webLinks.xml" in
/// the program folder, in the preferences file format, may give a page for
/// any key with a string entry named after the key (a "home" entry
/// replaces the home page). Only http and https addresses are taken from
/// the file. The built-in pages lie on ".invalid" hosts until the product
/// has real ones.
///
/// The one instance (`TpWinWeb::instance`) reads the file when made.
/// Threads: UI thread.
class TpWeb {
public:
    virtual ~TpWeb();
    TpWeb(const TpWeb&) = delete;
    TpWeb& operator=(const TpWeb&) = delete;

    /// The page for the link key.
    ktString::IString defaultLink(const ktString::IString& key) const;
    /// Shows the page of `defaultLink` in the user's browser; the browser
    /// call's result.
    bool openLink(const ktString::IString& key);

    /// Reads the link settings of "webLinks.xml" in the folder (a missing
    /// file gives none), replacing those read before.
    void readLinkSettings(const ktString::IString& folder);

    /// The built-in page of a key, or null when the key has none.
    static const char16_t* builtInLink(const ktString::IString& key);
    static constexpr char16_t kHomePage[] = u"https://www.quillmere.invalid/";

protected:
    TpWeb();
    /// Opens the address in the browser.
    virtual bool openPage(const ktString::IString& url);

private:
    /// The page the settings give for the key, or empty.
    ktString::IString configuredLink(const ktString::IString& key) const;

    ktPersistentDataMap settings_;
};
