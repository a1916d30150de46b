#pragma once

#include "Application/Shell/EventCompressHelper.h"

#include "Components/Base/Utility/ktRTBSignal.h"

#include <memory>

/// A tool's 0.01 s pen compressor (`EventCompressHelper`) and the
/// connections of its down, drag and up signals to the tool's handlers.
/// Each activation starts a fresh one; a deactivation lets it go only at
/// the next start or with the tool, because a tool may end from inside one
/// of the compressor's own signals (a puck's close button).
///
/// Ownership: a member of its tool; its connections are tracked by the
/// tool's `connections`, so destroying the tool drops them.
/// Threads: UI thread.
class TpToolPenCompressor {
public:
    TpToolPenCompressor() = default;
    ~TpToolPenCompressor();
    TpToolPenCompressor(const TpToolPenCompressor&) = delete;
    TpToolPenCompressor& operator=(const TpToolPenCompressor&) = delete;

    /// Drops the previous compressor and makes a new one whose signals
    /// reach the tool's handlers.
    template <class Tool>
    void start(Tool* tool, ktRTB::Signal& tracking, void (Tool::*down)(const TpPenEvent&),
               void (Tool::*drag)(const TpPenEvent&), void (Tool::*up)(const TpPenEvent&)) {
        disconnect();
        retired_.reset();
        helper_ = std::make_unique<EventCompressHelper>(0.01);
        connections_[0] =
            ktRTB::connect(helper_->downSignal, ktRTB::makeFunction(tool, down), tracking);
        connections_[1] =
            ktRTB::connect(helper_->dragSignal, ktRTB::makeFunction(tool, drag), tracking);
        connections_[2] =
            ktRTB::connect(helper_->upSignal, ktRTB::makeFunction(tool, up), tracking);
    }
    /// Disconnects the compressor and keeps it until the next start.
    void stop();

    /// The events go through the running compressor; nothing without one.
    void penDown(const TpPenEvent& event);
    void penDrag(const TpPenEvent& event);
    void penUp(const TpPenEvent& event);

    /// The running compressor, or null between a stop and the next start.
    EventCompressHelper* helper() const { return helper_.get(); }

private:
    void disconnect();

    std::unique_ptr<EventCompressHelper> helper_;
    std::unique_ptr<EventCompressHelper> retired_;
    ktRTB::Connection* connections_[3] = {};
};
