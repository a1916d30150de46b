/*
 * Looks up the web page for a link key and shows it in the user's browser. A page from the loaded
 * settings wins over the built-in table, and a key found in neither falls back to the home page,
 * which the settings can also replace. openLink resolves the key through defaultLink and passes
 * the result to the virtual openPage. All lookups read settings_, which stays empty until
 * readLinkSettings has filled it.
 */
#include "Application/Shell/TpWeb.h"

#include "Components/Base/OS/Win32/ktWinWeb.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"

#include <memory>

using ktString::IString;

namespace {

struct BuiltInLink {
    const char16_t* key;
    const char16_t* page;
};

constexpr BuiltInLink kLinks[] = {
    {u"design", u"https://design.verniq.invalid/"},
    {u"area", u"https://area.verniq.invalid/quillmere"},
    {u"news", u"https://www.quillmere.invalid/news"},
    {u"about nuvex", u"https://www.nuvex.invalid/"},
    {u"ask questions", u"https://www.quillmere.invalid/questions"},
    {u"beta", u"https://beta.verniq.invalid/signin"},
    {u"application help document", u"https://www.quillmere.invalid/documentation"},
    {u"update", u"https://update.quillmere.invalid/revision.txt"},
    {u"updateCheck", u"https://update.quillmere.invalid/update.xml"},
    {u"updateCheckTest", u"https://update-test.quillmere.invalid/update.xml"},
    {u"notificationService", u"https://notifications.quillmere.invalid/"},
    {u"notificationServiceBeta", u"https://notifications-beta.quillmere.invalid/"},
    {u"notificationServiceAlpha", u"https://notifications-alpha.quillmere.invalid/"},
};

// A page from the settings file must be a web address: anything else
// (a local file, a program) would be handed to the browser launcher as is.
bool isWebAddress(const IString& url) {
    const IString lower = IString(url).toLower();
    return lower.find(u"https://") == 0 || lower.find(u"http://") == 0;
}

} // namespace

TpWeb::TpWeb() = default;

TpWeb::~TpWeb() {
    persistentDataMapDestroy(settings_);
}

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const char16_t* TpWeb::builtInLink(const IString& key) {
    for (const BuiltInLink& link : kLinks)
        if (key.compare(IString(link.key)) == 0)
            return link.page;
    return nullptr;
}

IString TpWeb::configuredLink(const IString& key) const {
    auto it = settings_.find(key);
    if (it == settings_.end())
        return IString();
    // An entry of another preference type casts to null and counts as no page, just like a missing
    // entry.
    auto* entry = dynamic_cast<ktUserPreferenceString*>(it.value());
    if (!entry || !isWebAddress(entry->value))
        return IString();
    return entry->value;
}

IString TpWeb::defaultLink(const IString& key) const {
    IString page = configuredLink(key);
    if (!page.isEmpty())
        return page;
    if (const char16_t* builtIn = builtInLink(key))
        return IString(builtIn);
    page = configuredLink(IString(u"home"));
    return page.isEmpty() ? IString(kHomePage) : page;
}

bool TpWeb::openLink(const IString& key) {
    return openPage(defaultLink(key));
}

bool TpWeb::openPage(const IString& url) {
    // The unique_ptr owns the created object until the call returns; a null one makes the answer
    // false.
    std::unique_ptr<ktWinWeb> page(ktWeb::create(url));
    return page && page->openInBrowser();
}

void TpWeb::readLinkSettings(const IString& folder) {
    // The old entries go before the file is looked for, so a folder without the file also ends the
    // earlier settings.
    persistentDataMapDestroy(settings_);
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(folder));
    io.setFileName(ktOS::Filename(IString(u"webLinks.xml")));
    // A missing or unreadable file leaves the built-in pages.
    if (ktOS::exists(io.file()))
        (void)io.load(settings_);
}
