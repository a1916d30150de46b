#pragma once

#include "Components/Platform/DDE/Dde.h"

/// The client half of DDE: one conversation with a server, used to hand a
/// command to a running instance of the program.
/// Ownership: plain object; `close` (or the destructor) ends the instance.
/// Threads: one thread at a time.
class ktDDEClient {
public:
    ktDDEClient() = default;
    ~ktDDEClient();
    ktDDEClient(const ktDDEClient&) = delete;
    ktDDEClient& operator=(const ktDDEClient&) = delete;

    /// Opens a conversation with the service on the topic (null means any
    /// topic); false when one is already open or none can be opened.
    bool connect(const char16_t* service, const char16_t* topic);
    /// Sends the command with its terminating zero as an execute
    /// transaction and waits at most 1000 ms; true exactly when the server
    /// acknowledged it.
    bool execute(const char16_t* command);
    /// True when no conversation remains.
    bool disconnect();
    void close();

    DWORD ddeInstance() const { return ddeInstance_; }
    HCONV conversation() const { return conversation_; }

private:
    DWORD ddeInstance_ = 0;
    HCONV conversation_ = nullptr;
};
