#pragma once

/// A stream of stamp positions (a stroke hands its spaced positions to the
/// paint operations through one). Threads: the painting thread.
class XYStream {
public:
    XYStream() = default;
    virtual ~XYStream();
    XYStream(const XYStream&) = delete;
    XYStream& operator=(const XYStream&) = delete;

    /// Writes the next position as position[0] = x, position[1] = y and
    /// answers true, or answers false when there is none.
    virtual bool next(float* position) = 0;
};
