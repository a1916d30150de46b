/*
 * Finds the help page or PDF for the current language and hands its path to the web object for
 * display. The show methods build a path from the program folder, the language's folder name and a
 * fallback folder, then pass it to the local show function. ktWinWeb asks helpFolder for the same
 * root when it decides whether a file may be opened, so setProgramFolder moves both the lookup and
 * that limit.
 */
#include "Components/Base/OS/Win32/ktWinHelp.h"

#include "Components/Base/OS/Win32/ktWinWeb.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSProcessInfo.h"
#include "Components/Base/OS/ktOSVersion.h"

#include <memory>

using ktString::IString;

namespace {

// A function-local static is built at its first use, so the override does not depend on the
// initialisation order of other globals. Empty means that no override is set.
IString& programFolderOverride() {
    static IString folder;
    return folder;
}

// Four upper-case hexadecimal digits padded with zeros: 0x0409 gives "Help0409", 0x0411 gives
// "Help0411".
IString languageFolderName(uint16_t languageId) {
    IString name;
    name.format(u"Help%04X", static_cast<unsigned>(languageId));
    return name;
}

// Shows a page or document; the help cannot report failure, and the web
// object refuses anything outside the help folder.
void show(const IString& path) {
    // create returns a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<ktWinWeb> web(ktWeb::create(path));
    web->openInBrowser();
}

} // namespace

ktHelp* ktHelp::instance() {
    static ktWinHelp help;
    return &help;
}

void ktWinHelp::showHelp(const IString&) {
    showIndex();
}

void ktWinHelp::showIndex() {
    show(indexPathFor(currentLanguageId()));
}

void ktWinHelp::showDocument(const IString& name) {
    show(documentPath(name));
}

// The name is not looked at: true says that a viewer can be expected, not that the document
// exists.
bool ktWinHelp::canShowDocument(const IString&) {
    return isWindows8OrLater() || ktWinWeb::launcher()->isAvailable();
}

IString ktWinHelp::documentPath(const IString& name) {
    return documentPathFor(name, currentLanguageId());
}

IString ktWinHelp::indexPathFor(uint16_t languageId) {
    const IString help = helpFolder();
    const IString language = ktOS::joinPath(help, languageFolderName(languageId));
    // Only the folder is tested, so a language folder without an index.html still yields a path
    // inside it.
    if (ktOS::exists(ktOS::Filename(language)))
        return ktOS::joinPath(language, u"index.html");
    return ktOS::joinPath3(help, u"Help", u"index.html");
}

IString ktWinHelp::documentPathFor(const IString& name, uint16_t languageId) {
    IString document(name);
    document.append(u".pdf");
    const IString help = helpFolder();
    const IString localized = ktOS::joinPath3(help, languageFolderName(languageId), document);
    // Tested per document, so a language folder that holds only some of the PDFs falls back to the
    // common copy for the others.
    if (ktOS::exists(ktOS::Filename(localized)))
        return localized;
    return ktOS::joinPath3(help, u"Help", document);
}

IString ktWinHelp::helpFolder() {
    return ktOS::joinPath(programFolder(), u"Help");
}

IString ktWinHelp::programFolder() {
    const IString& folder = programFolderOverride();
    return folder.isEmpty() ? ktOS::processInfo().programDirectory() : folder;
}

void ktWinHelp::setProgramFolder(const IString& folder) {
    programFolderOverride() = folder;
}
