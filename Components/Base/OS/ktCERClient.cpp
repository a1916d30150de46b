/*
 * Holds the one process-wide crash client, made on first use unless another was set before, and
 * gives the base class empty bodies so that a client overrides just what it supports.
 */
#include "Components/Base/OS/ktCERClient.h"

#include "Components/Base/OS/Win32/ktCERClientOSWin.h"
#include "Components/Base/OS/ktCERInfo.h"

namespace ktCER {

namespace {

CERClient* current = nullptr;

} // namespace

ICERInfo::~ICERInfo() = default;

ktString::IString ICERInfo::logHeader() {
    return ktString::IString();
}

CERClient::~CERClient() = default;

CERClient* CERClient::instance() {
    if (!current)
        current = new CERClientOSWin;
    return current;
}

bool CERClient::setInstance(CERClient* client) {
    // A client already handed out may be in use, so it is never replaced.
    if (current)
        return false;
    current = client;
    return true;
}

void CERClient::install(ICERInfo*, AfterCrashFunction) {}

void CERClient::shutdown() {}

void CERClient::sendReport() {}

void CERClient::refreshInfo() {}

} // namespace ktCER
