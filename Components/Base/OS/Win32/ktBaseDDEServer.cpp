/*
 * Runs one DDE instance and routes its callbacks to the virtual operations of the active server.
 * start creates the instance, lets registerNames run and only then publishes the server in the
 * atomic pointer that dispatch reads. stop undoes this in reverse and also serves as the clean-up
 * of a failed start.
 */
#include "Components/Base/OS/Win32/ktBaseDDEServer.h"

#include <atomic>

namespace {

// The active server. Set on the UI thread; read by the DDE service thread,
// which ends before the pointer is cleared.
std::atomic<ktBaseDDEServer*> active{nullptr};

// DDE callbacks answer through a handle-typed result, so the flags are widened to pointer size and
// carried in the handle value itself.
HDDEDATA flagsResult(DWORD flags) {
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(flags));
}

} // namespace

ktBaseDDEServer::~ktBaseDDEServer() {
    stop();
}

ktBaseDDEServer* ktBaseDDEServer::activeServer() {
    return active.load();
}

bool ktBaseDDEServer::start() {
    if (ktBaseDDEServer* current = active.load())
        return current == this;
    // An instance without an active server means start was entered again from within
    // registerNames, so a second instance is refused.
    if (ddeInstance_ != 0)
        return false;
    DWORD instance = 0;
    if (DdeInitializeW(&instance, &ktBaseDDEServer::dispatch, initFlags(), 0) != DMLERR_NO_ERROR)
        return false;
    // Stored before registerNames, because registerName and the string handle functions need the
    // instance.
    ddeInstance_ = instance;
    if (registerNames()) {
        active.store(this);
        return true;
    }
    // Withdraws any names registered before the failure. onStop runs here too, so an override must
    // cope with a start that was only partly done.
    stop();
    return false;
}

int ktBaseDDEServer::stop() {
    if (ddeInstance_ == 0)
        return 0;
    if (nameRegistered_) {
        // Null names with DNS_UNREGISTER withdraw all service names of the instance at once.
        DdeNameService(ddeInstance_, nullptr, nullptr, DNS_UNREGISTER);
        nameRegistered_ = false;
    }
    // Runs while the instance is still valid, so an override can still free its string handles.
    onStop();
    const int result = DdeUninitialize(ddeInstance_);
    ktBaseDDEServer* self = this;
    // Clears the pointer only if it names this server. The exchange overwrites its expected value
    // on a mismatch, hence the local copy of this.
    active.compare_exchange_strong(self, nullptr);
    ddeInstance_ = 0;
    return result;
}

bool ktBaseDDEServer::registerName(const char16_t* service) {
    HSZ name = createStringHandle(service);
    if (!name)
        return false;
    const bool ok = DdeNameService(ddeInstance_, name, nullptr, DNS_REGISTER) != nullptr;
    freeStringHandle(name);
    if (ok)
        nameRegistered_ = true;
    return ok;
}

HSZ ktBaseDDEServer::createStringHandle(const char16_t* text) {
    return DdeCreateStringHandleW(ddeInstance_, text, CP_WINUNICODE);
}

void ktBaseDDEServer::freeStringHandle(HSZ handle) {
    DdeFreeStringHandle(ddeInstance_, handle);
}

// Makes a temporary handle for the text, because DDE compares handles, and frees it again to keep
// the handle's use count balanced.
int ktBaseDDEServer::compareStringHandle(HSZ handle, const char16_t* text) {
    HSZ other = createStringHandle(text);
    const int result = DdeCmpStringHandles(handle, other);
    if (other)
        freeStringHandle(other);
    return result;
}

DWORD ktBaseDDEServer::initFlags() {
    return CBF_FAIL_SELFCONNECTIONS | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS |
           CBF_SKIP_CONNECT_CONFIRMS | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS;
}

bool ktBaseDDEServer::isBusy() {
    return false;
}

bool ktBaseDDEServer::registerNames() {
    return true;
}

void ktBaseDDEServer::onStop() {}

bool ktBaseDDEServer::onConnect(HSZ, HSZ, CONVCONTEXT*, bool) {
    return false;
}

void ktBaseDDEServer::onDisconnect(HCONV, bool) {}

DWORD ktBaseDDEServer::onExecute(HCONV, HSZ, HDDEDATA) {
    return DDE_FNOTPROCESSED;
}

DWORD ktBaseDDEServer::onPoke(UINT, HCONV, HSZ, HSZ, HDDEDATA) {
    return DDE_FNOTPROCESSED;
}

HDDEDATA ktBaseDDEServer::dispatch(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                   HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2) {
    // Until start has published the server, transactions get a null result, even those that arrive
    // during registerNames.
    ktBaseDDEServer* server = active.load();
    if (!server)
        return nullptr;
    switch (type) {
    case XTYP_CONNECT:
        // For connect and disconnect, data2 tells whether the partner is the same instance; for
        // connect, data1 carries the context pointer.
        return flagsResult(
            server->onConnect(hsz1, hsz2, reinterpret_cast<CONVCONTEXT*>(data1), data2 != 0)
                ? TRUE
                : FALSE);
    case XTYP_DISCONNECT:
        server->onDisconnect(conversation, data2 != 0);
        return nullptr;
    case XTYP_EXECUTE:
        return flagsResult(server->onExecute(conversation, hsz1, data));
    case XTYP_POKE:
        return flagsResult(server->onPoke(format, conversation, hsz1, hsz2, data));
    default:
        return nullptr;
    }
}
