/*
 * Gives the receiver's optional operations their defaults: pen events are ignored and both Wintab
 * questions answer no, so a subclass overrides just what it needs.
 */
#include "Application/Shell/Win32/TpDeviceEventHandler.h"

TpDeviceEventHandler::~TpDeviceEventHandler() = default;

void TpDeviceEventHandler::onPenDown(const TpPenEvent&) {}
void TpDeviceEventHandler::onPenDrag(const TpPenEvent&) {}
void TpDeviceEventHandler::onPenUp(const TpPenEvent&) {}
void TpDeviceEventHandler::onPenFlipped() {}
void TpDeviceEventHandler::onPenUnflipped() {}

bool TpDeviceEventHandler::acceptsTabletPackets() {
    return false;
}

bool TpDeviceEventHandler::isWintabActive() {
    return false;
}
