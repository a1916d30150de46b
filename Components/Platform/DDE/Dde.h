#pragma once

#include "Components/Platform/Base/Base.h"

#include <string>

/// Dynamic data exchange between programs of the same user, shaped as the
/// program's DDE server and client use it: instances, string handles, data
/// handles, service names, conversations, and execute and poke
/// transactions with a time-out.
///
/// Transport: one Unix domain socket per registered service name in a
/// private folder (mode 0700) under $XDG_RUNTIME_DIR, else under the
/// private temporary folder ($TMPDIR or /tmp, "quillmere-<uid>"). A
/// connection from a process of another user is closed at once (its
/// credentials are read from the socket), and a client talks only to a
/// server of its own user. A registered name whose socket is held by a
/// live server of another process cannot be registered again; a socket left
/// behind by a process that died is replaced.
///
/// Poked and executed data travel inside the transaction (at most
/// `kDdeMaxDataBytes`); no handle of one process ever reaches another.
///
/// Callbacks: a server instance's callback runs on the instance's own
/// service thread, one transaction at a time (there is no message loop to
/// wait for); it must not call DdeUninitialize for its own instance. Its
/// data handles are valid during the call only.
/// Supported transactions: XTYP_CONNECT, XTYP_DISCONNECT, XTYP_EXECUTE and
/// XTYP_POKE reach the callback; every other transaction is answered "not
/// processed". Requests and advise loops are not offered.
///
/// Threads: any; calls on one conversation must not overlap.

struct HSZ__;
using HSZ = HSZ__*;
struct HCONV__;
using HCONV = HCONV__*;
struct HDDEDATA__;
using HDDEDATA = HDDEDATA__*;
using LPBYTE = BYTE*;

/// The conversation context handed to XTYP_CONNECT.
struct CONVCONTEXT {
    UINT cb = sizeof(CONVCONTEXT);
    UINT wFlags = 0;
    UINT wCountryID = 0;
    int iCodePage = 1200;
    DWORD dwLangID = 0;
    DWORD dwSecurity = 0;
};

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

// Transaction types.
inline constexpr UINT XTYPF_NOBLOCK = 0x0002;
inline constexpr UINT XCLASS_BOOL = 0x1000;
inline constexpr UINT XCLASS_DATA = 0x2000;
inline constexpr UINT XCLASS_FLAGS = 0x4000;
inline constexpr UINT XCLASS_NOTIFICATION = 0x8000;
inline constexpr UINT XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
inline constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
inline constexpr UINT XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
inline constexpr UINT XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
inline constexpr UINT XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;

// Initialisation flags.
inline constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
inline constexpr DWORD CBF_FAIL_SELFCONNECTIONS = 0x00001000;
inline constexpr DWORD CBF_FAIL_CONNECTIONS = 0x00002000;
inline constexpr DWORD CBF_FAIL_ADVISES = 0x00004000;
inline constexpr DWORD CBF_FAIL_EXECUTES = 0x00008000;
inline constexpr DWORD CBF_FAIL_POKES = 0x00010000;
inline constexpr DWORD CBF_FAIL_REQUESTS = 0x00020000;
inline constexpr DWORD CBF_SKIP_CONNECT_CONFIRMS = 0x00040000;
inline constexpr DWORD CBF_SKIP_REGISTRATIONS = 0x00080000;
inline constexpr DWORD CBF_SKIP_UNREGISTRATIONS = 0x00100000;
inline constexpr DWORD CBF_SKIP_DISCONNECTS = 0x00200000;
inline constexpr DWORD CBF_SKIP_ALLNOTIFICATIONS = 0x003C0000;

// Name service commands.
inline constexpr UINT DNS_REGISTER = 0x0001;
inline constexpr UINT DNS_UNREGISTER = 0x0002;

// Transaction results.
inline constexpr DWORD DDE_FACK = 0x8000;
inline constexpr DWORD DDE_FBUSY = 0x4000;
inline constexpr DWORD DDE_FNOTPROCESSED = 0x0000;

inline constexpr int CP_WINUNICODE = 1200;
inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
inline constexpr UINT HDATA_APPOWNED = 0x0001;

// Error codes of DdeGetLastError.
inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_BUSY = 0x4001;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_DLL_USAGE = 0x4004;
inline constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr UINT DMLERR_SERVER_DIED = 0x400E;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400F;

/// The most bytes one transaction may carry: a 32-bit picture of 30000 x
/// 30000 at most 40,960,000 pixels with room for its header.
inline constexpr DWORD kDdeMaxDataBytes = 40960000u * 4u + 4096u;

/// Makes an instance (*instance receives its id, never 0). Answers
/// DMLERR_NO_ERROR, or DMLERR_INVALIDPARAMETER for a null argument or a
/// non-zero *instance (re-initialisation is not offered).
UINT DdeInitializeW(DWORD* instance, PFNCALLBACK callback, DWORD flags, DWORD reserved);
/// Unregisters the instance's names, closes its conversations and ends its
/// service thread (after a running callback returns). FALSE for an unknown
/// instance.
BOOL DdeUninitialize(DWORD instance);
/// The instance's last error, which is then cleared.
UINT DdeGetLastError(DWORD instance);

/// String handles are shared by the whole process and compare without
/// regard to ASCII case: the same text in any case gives the same handle,
/// counted once more. Code page CP_WINUNICODE (or 0). Null for an empty
/// text or an unknown instance.
HSZ DdeCreateStringHandleW(DWORD instance, LPCWSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ handle);
/// 0 when both handles are the same, else -1 or 1.
int DdeCmpStringHandles(HSZ a, HSZ b);
/// Copies the text (at most max - 1 units and a terminator) and answers
/// its length; with a null buffer only the length.
DWORD DdeQueryStringW(DWORD instance, HSZ handle, LPWSTR buffer, DWORD max, int codePage);

/// Registers (DNS_REGISTER) or unregisters (DNS_UNREGISTER; a null name
/// unregisters every name of the instance) a service name. Non-null on
/// success.
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);

/// Opens a conversation with the server of the service on the topic (a null
/// topic asks for any). Null with DMLERR_NO_CONV_ESTABLISHED when no server
/// of this user has the name or the server refuses.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT* context);
BOOL DdeDisconnect(HCONV conversation);

/// Sends a transaction and waits at most timeoutMs for the server's answer.
/// With size 0xFFFFFFFF, data is a data handle, which the call frees
/// (unless it was made with HDATA_APPOWNED). *result receives the server's
/// flags (DDE_FACK, DDE_FBUSY or 0), or 0 after a time-out. Answers non-null
/// exactly when the server acknowledged the transaction.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeoutMs, DWORD* result);

/// Data handles: a copy of size bytes of source from offset (zeroes for a
/// null source).
HDDEDATA DdeCreateDataHandle(DWORD instance, LPBYTE source, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT command);
/// Copies up to max bytes from offset; with a null buffer, the bytes
/// available from offset.
DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD max, DWORD offset);
LPBYTE DdeAccessData(HDDEDATA data, DWORD* size);
BOOL DdeUnaccessData(HDDEDATA data);
BOOL DdeFreeDataHandle(HDDEDATA data);

/// The folder that holds the service sockets (made on first use); empty
/// when no safe folder can be had.
std::string platDdeDirectory();
