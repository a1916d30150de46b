/*
 * Loads the link settings once, on first use, which also makes the version manager that names the
 * folder.
 */
#include "Application/Shell/Win32/TpWinWeb.h"

#include "Application/Shell/Win32/TpWinVersionManager.h"

#include <memory>

TpWinWeb* TpWinWeb::instance() {
    static std::unique_ptr<TpWinWeb> web(new TpWinWeb);
    return web.get();
}

TpWinWeb::TpWinWeb() {
    readLinkSettings(TpWinVersionManager::instance()->programFolder());
}

TpWinWeb::~TpWinWeb() = default;
