#pragma once

#include "Components/Platform/DDE/Dde.h"

/// The reusable server half of DDE: owns a DDE instance, registers service
/// names, receives every transaction through one callback and hands
/// connect, disconnect, execute and poke requests to virtual operations
/// that a subclass overrides. At most one server is active per process.
///
/// Ownership: the owner starts the server once and stops it (or destroys
/// it) before the program ends. The destructor stops the server with the
/// base's `onStop`, so a subclass that overrides `onStop` stops in its own
/// destructor.
/// Threads: `start` and `stop` on the UI thread; the request operations run
/// on the DDE instance's service thread, one at a time, while the server is
/// active (see Components/Platform/DDE/Dde.h). A subclass guards state that
/// both threads touch.
class ktBaseDDEServer {
public:
    ktBaseDDEServer() = default;
    virtual ~ktBaseDDEServer();
    ktBaseDDEServer(const ktBaseDDEServer&) = delete;
    ktBaseDDEServer& operator=(const ktBaseDDEServer&) = delete;

    /// Initialises the instance and registers the names; true when this
    /// server is (or already was) the active one. Fails while another
    /// server is active.
    bool start();
    /// 0 when the server was not started, else the result of uninitialising
    /// the instance (non-zero on success).
    int stop();

    /// Registers a service name of the instance.
    bool registerName(const char16_t* service);
    HSZ createStringHandle(const char16_t* text);
    void freeStringHandle(HSZ handle);
    /// 0 when the handle names the text (without regard to case).
    int compareStringHandle(HSZ handle, const char16_t* text);

    DWORD ddeInstance() const { return ddeInstance_; }
    bool isNameRegistered() const { return nameRegistered_; }
    /// The active server of the process, or null.
    static ktBaseDDEServer* activeServer();

protected:
    /// CBF_FAIL_SELFCONNECTIONS, CBF_FAIL_ADVISES, CBF_FAIL_REQUESTS,
    /// CBF_SKIP_CONNECT_CONFIRMS, CBF_SKIP_REGISTRATIONS and
    /// CBF_SKIP_UNREGISTRATIONS (0x1E5000).
    virtual DWORD initFlags();
    /// False; subclasses answer true while they cannot take requests.
    virtual bool isBusy();
    /// True; subclasses register their names with `registerName`.
    virtual bool registerNames();
    /// Called by `stop` before the instance ends.
    virtual void onStop();
    virtual bool onConnect(HSZ topic, HSZ service, CONVCONTEXT* context, bool sameInstance);
    virtual void onDisconnect(HCONV conversation, bool sameInstance);
    /// DDE result flags; 0 (not processed) in the base.
    virtual DWORD onExecute(HCONV conversation, HSZ topic, HDDEDATA command);
    virtual DWORD onPoke(UINT format, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data);

private:
    static HDDEDATA dispatch(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                             HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

    DWORD ddeInstance_ = 0;
    bool nameRegistered_ = false;
};
