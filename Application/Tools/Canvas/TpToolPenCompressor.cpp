/*
 * Forwards pen events to the running compressor and drops them when there is none; stopping cuts
 * the connections before it parks the helper.
 */
#include "Application/Tools/Canvas/TpToolPenCompressor.h"

TpToolPenCompressor::~TpToolPenCompressor() {
    disconnect();
}

void TpToolPenCompressor::disconnect() {
    for (ktRTB::Connection*& connection : connections_) {
        if (connection)
            connection->destroy();
        // Nulled so that a second disconnect, such as the destructor's after a stop, destroys
        // nothing twice.
        connection = nullptr;
    }
}

void TpToolPenCompressor::stop() {
    disconnect();
    retired_ = std::move(helper_);
}

void TpToolPenCompressor::penDown(const TpPenEvent& event) {
    if (helper_)
        (void)helper_->penDown(event);
}

void TpToolPenCompressor::penDrag(const TpPenEvent& event) {
    if (helper_)
        (void)helper_->penDrag(event);
}

void TpToolPenCompressor::penUp(const TpPenEvent& event) {
    if (helper_)
        (void)helper_->penUp(event);
}
