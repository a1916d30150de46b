/*
 * Holds one client-side DDE conversation through the Windows DDEML calls. `connect` starts a DDE
 * instance on first use and opens the conversation that `execute` needs; `close` ends both in
 * reverse order. The instance outlives `disconnect`, so a later `connect` reuses it.
 */
#include "Components/Base/OS/Win32/ktDDEClient.h"

namespace {

// DDEML wants a callback even from a pure client; null is the empty answer.
HDDEDATA answerNothing(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

} // namespace

ktDDEClient::~ktDDEClient() {
    close();
}

bool ktDDEClient::connect(const char16_t* service, const char16_t* topic) {
    if (conversation_)
        return false;
    if (ddeInstance_ == 0) {
        DWORD instance = 0;
        if (DdeInitializeW(&instance, &answerNothing, CBF_SKIP_ALLNOTIFICATIONS | APPCMD_CLIENTONLY,
                           0) != DMLERR_NO_ERROR)
            return false;
        ddeInstance_ = instance;
    }
    HSZ serviceHandle =
        service ? DdeCreateStringHandleW(ddeInstance_, service, CP_WINUNICODE) : nullptr;
    HSZ topicHandle = topic ? DdeCreateStringHandleW(ddeInstance_, topic, CP_WINUNICODE) : nullptr;
    conversation_ = DdeConnect(ddeInstance_, serviceHandle, topicHandle, nullptr);
    // The names matter only while connecting, so their handles are freed whether or not that
    // succeeded.
    if (serviceHandle)
        DdeFreeStringHandle(ddeInstance_, serviceHandle);
    if (topicHandle)
        DdeFreeStringHandle(ddeInstance_, topicHandle);
    return conversation_ != nullptr;
}

bool ktDDEClient::execute(const char16_t* command) {
    if (!conversation_ || !command)
        return false;
    // Bytes, terminator included: a 5-character command gives (5 + 1) * 2 = 12.
    const DWORD bytes = static_cast<DWORD>((platStrLen16(command) + 1) * sizeof(char16_t));
    HDDEDATA data =
        DdeCreateDataHandle(ddeInstance_, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(command)),
                            bytes, 0, nullptr, 0, 0);
    if (!data)
        return false;
    DWORD result = 0;
    // The size 0xFFFFFFFF tells DDEML that the first argument is a data handle, not a plain
    // buffer.
    DdeClientTransaction(reinterpret_cast<LPBYTE>(data), 0xFFFFFFFF, conversation_, nullptr, 0,
                         XTYP_EXECUTE, 1000, &result);
    return result == DDE_FACK;
}

bool ktDDEClient::disconnect() {
    if (conversation_ && DdeDisconnect(conversation_))
        conversation_ = nullptr;
    return conversation_ == nullptr;
}

void ktDDEClient::close() {
    disconnect();
    if (ddeInstance_ != 0) {
        DdeUninitialize(ddeInstance_);
        ddeInstance_ = 0;
    }
}
