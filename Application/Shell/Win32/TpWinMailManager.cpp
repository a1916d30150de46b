/*
 * Hands one file to the mail program and reduces the outcome to a few codes. `sendFile` finds the
 * owner window, calls `mapiSendFile` and reports every code except sent and cancelled.
 * `mapiSendFile` converts the path first, so a path that cannot be used ends the send before the
 * library is loaded.
 */
#include "Application/Shell/Win32/TpWinMailManager.h"

#include "Application/Shell/TpShellHooks.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Shell/Mapi.h"

#include <cstring>

using ktString::IString;

namespace {

constexpr size_t kPathBytes = 260;

// The text as UTF-8 in a 260-byte buffer with its terminator; false when it
// is not valid UTF-16 or does not fit.
bool toMultiByte(const IString& text, char (&out)[kPathBytes]) {
    bool ok = true;
    const char* bytes = text.asChar(ktString::UTF8, &ok);
    // The limit counts UTF-8 bytes and leaves room for the terminator: 259 bytes fit, 260 do not.
    if (!ok || !bytes || std::strlen(bytes) >= kPathBytes)
        return false;
    std::strcpy(out, bytes);
    return true;
}

} // namespace

TpWinMailManager* TpWinMailManager::instance() {
    static TpWinMailManager manager;
    publish(&manager);
    return &manager;
}

bool TpWinMailManager::sendFile(const IString& path) {
    HWND owner = shellHooks().mainWindow ? shellHooks().mainWindow() : nullptr;
    const int result = mapiSendFile(owner, path, IString());
    if (result == 0 || result == 1)
        return true;
    const IString detail =
        result == -2 ? ktResourceManager::instance()->localizedString(
                           IString(u"If your e-mail program is not running, start it and try "
                                   u"again.\n\nYou may need to set up a mail account in your "
                                   u"e-mail program."))
                     : IString();
    reportSendError(detail);
    return false;
}

int TpWinMailManager::mapiSendFile(HWND owner, const IString& path, const IString& name) {
    char pathBytes[kPathBytes] = {};
    if (!toMultiByte(path, pathBytes))
        return -4;
    char nameBytes[kPathBytes] = {};
    // An attachment name that cannot be converted is dropped and the send goes on, whereas an
    // unusable path ends it with -4.
    if (!name.isEmpty() && !toMultiByte(name, nameBytes))
        nameBytes[0] = 0;

    HMODULE library = LoadLibraryW(u"MAPI32.DLL");
    if (!library)
        return -1;
    auto sendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(library, "MAPISendMail"));
    if (!sendMail) {
        FreeLibrary(library);
        return -1;
    }
    MapiFileDesc file;
    file.nPosition = ULONG(-1); // no place in the body
    file.lpszPathName = pathBytes;
    file.lpszFileName = nameBytes;
    MapiMessage message;
    message.nFileCount = 1;
    message.lpFiles = &file;
    const ULONG result =
        sendMail(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_DIALOG, 0);
    // The library is released only after the call has returned, since `sendMail` points into it;
    // `result` is a plain number and stays valid.
    FreeLibrary(library);
    switch (result) {
    case SUCCESS_SUCCESS:
        return 0;
    case MAPI_USER_ABORT:
        return 1;
    case MAPI_E_LOGIN_FAILURE:
        return -2;
    default:
        return -3;
    }
}
