/*
 * Steps through a list of splash page kinds: the index starts at the first page, each advance
 * hands the new kind and its picture name to the derived class, and an advance past the end closes
 * the dialog.
 */
#include "Application/Dialogs/TpSplashController.h"

#include <utility>

using ktString::IString;

TpSplashController::TpSplashController(std::vector<int32_t> pages) : pages_(std::move(pages)) {}

TpSplashController::~TpSplashController() = default;

IString TpSplashController::pictureNameOf(int32_t kind) {
    return kind == kStartupPage ? IString(u"Nuvex_brisk_splash.png") : IString();
}

void TpSplashController::showCurrentPage() {
    // An empty list, or an index already past the end, shows nothing.
    if (current_ < 0 || current_ >= int32_t(pages_.size()))
        return;
    const int32_t kind = pages_[size_t(current_)];
    (void)showPage(kind, pictureNameOf(kind));
}

void TpSplashController::nextPage() {
    ++current_;
    if (current_ >= int32_t(pages_.size())) {
        close();
        return;
    }
    showCurrentPage();
}

IString TpSplashController::helpPicturePath(const IString& programFolder, uint16_t languageId,
                                            bool (*folderExists)(const IString&)) {
    const IString help = programFolder + IString(u"/Help");
    IString language;
    language.format(IString(u"/Help%04X"), unsigned(languageId));
    // Language 0x0409 gives "/Help/Help0409" below the program folder; without a folderExists
    // callback the "/Help/Help" fallback is taken.
    IString folder = help + language;
    if (!folderExists || !folderExists(folder))
        folder = help + IString(u"/Help");
    return folder + IString(u"/Nuvex_brisk_splash.png");
}
