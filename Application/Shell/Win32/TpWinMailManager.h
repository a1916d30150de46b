#pragma once

#include "Application/Shell/TpMailManager.h"
#include "Components/Platform/Base/Base.h"

/// The mail manager of this platform: attachments go to the mail program
/// through simple mail ("MAPI32.DLL", loaded for each send), the user
/// finishing the message in the mail program's own window.
///
/// The one instance is a static object made by `instance`, which publishes
/// it as the process-wide mail manager. Threads: UI thread.
class TpWinMailManager : public TpMailManager {
public:
    static TpWinMailManager* instance();

    /// Sends the file; a send the user cancelled counts as done. A log-on
    /// failure advises starting the mail program.
    bool sendFile(const ktString::IString& path) override;

    /// 0 sent, 1 cancelled by the user, -1 simple mail is not available, -2
    /// the mail program could not log on, -3 any other failure, -4 the path
    /// does not fit the 260-byte form simple mail takes.
    static int mapiSendFile(HWND owner, const ktString::IString& path,
                            const ktString::IString& attachmentName);

private:
    TpWinMailManager() = default;
};
