#pragma once

#include "Components/Platform/Base/Base.h"

#include <string>

/// Simple mail, shaped as the program's code sends a picture by e-mail: the
/// module "MAPI32.DLL" with its entry "MAPISendMail". The stand-in hands
/// the message to the desktop's mail composer through `xdg-email`, started
/// from an argument vector (no shell): each attachment as "--attach
/// <path>", the subject and body as "--subject" and "--body", recipients as
/// addresses. The module loads (LoadLibraryW, Resources.h) only while
/// `xdg-email` is found on the PATH.
///
/// Results: SUCCESS_SUCCESS when the tool ended with status 0,
/// MAPI_E_ATTACHMENT_NOT_FOUND when an attachment is not a readable file,
/// MAPI_E_FAILURE for every other outcome (the tool missing or failing).
/// The tool leaves the message to the user, who sends or discards it in
/// the mail program, so a user's cancel is never seen here.
///
/// Threads: any; the call waits for the tool to end.

using LPSTR = char*;
using LHANDLE = ULONG_PTR;
using FLAGS = ULONG;

struct MapiFileDesc {
    ULONG ulReserved = 0;
    ULONG flFlags = 0;
    ULONG nPosition = 0;
    LPSTR lpszPathName = nullptr; ///< UTF-8 path of the attachment
    LPSTR lpszFileName = nullptr; ///< the name the recipient sees (unused here)
    void* lpFileType = nullptr;
};

struct MapiRecipDesc {
    ULONG ulReserved = 0;
    ULONG ulRecipClass = 0;
    LPSTR lpszName = nullptr;
    LPSTR lpszAddress = nullptr; ///< "SMTP:a@b" or "a@b"
    ULONG ulEIDSize = 0;
    void* lpEntryID = nullptr;
};

struct MapiMessage {
    ULONG ulReserved = 0;
    LPSTR lpszSubject = nullptr;
    LPSTR lpszNoteText = nullptr;
    LPSTR lpszMessageType = nullptr;
    LPSTR lpszDateReceived = nullptr;
    LPSTR lpszConversationID = nullptr;
    FLAGS flFlags = 0;
    MapiRecipDesc* lpOriginator = nullptr;
    ULONG nRecipCount = 0;
    MapiRecipDesc* lpRecips = nullptr;
    ULONG nFileCount = 0;
    MapiFileDesc* lpFiles = nullptr;
};

using LPMAPISENDMAIL = ULONG (*)(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message,
                                 FLAGS flags, ULONG reserved);

inline constexpr ULONG SUCCESS_SUCCESS = 0;
inline constexpr ULONG MAPI_USER_ABORT = 1;
inline constexpr ULONG MAPI_E_FAILURE = 2;
inline constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
inline constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
inline constexpr FLAGS MAPI_LOGON_UI = 0x00000001;
inline constexpr FLAGS MAPI_DIALOG = 0x00000008;

/// Hands the message to the mail composer (see above).
ULONG MAPISendMail(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags,
                   ULONG reserved);

/// The mail tool's path ("xdg-email" found on the PATH), empty when none.
std::string platMailTool();
