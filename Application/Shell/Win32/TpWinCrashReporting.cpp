/*
 * Links the crash-report client to the shell through one unowned pointer, which `crashCallback`
 * reads when the client calls it. A rescue must therefore stay alive until another one or null is
 * set.
 */
#include "Application/Shell/Win32/TpWinCrashReporting.h"

#include "Application/Shell/Win32/TpWinCERInfo.h"
#include "Components/Base/OS/ktCERClient.h"

using ktString::IString;

namespace {

TpCrashRescue* g_rescue = nullptr;

} // namespace

TpCrashRescue::~TpCrashRescue() = default;

void setCrashRescue(TpCrashRescue* rescue) {
    g_rescue = rescue;
}

void crashCallback() {
    TpCrashRescue* rescue = g_rescue;
    if (!rescue || rescue->isPlayingRecording() || !rescue->hasDocument())
        return;
    const IString format = rescue->localizedString(
        IString(u"Verniq %S has experienced a problem and must close.\nPlease save your work."));
    const IString product = rescue->productName();
    IString message;
    message.format(format, product.asWChar());
    rescue->showInformation(message);
    // Pending edits are committed before the save dialog, so that the saved document contains
    // them.
    rescue->commitPendingEdits();
    rescue->saveDocumentAs();
}

void installCrashReporting(TpWinCERInfo* info) {
    ktCER::CERClient::instance()->install(info, &crashCallback);
}

void shutdownCrashReporting() {
    ktCER::CERClient::instance()->shutdown();
}
