#pragma once

#include <cstdarg>

/// The channel log: lines that begin with the channel name and " - ",
/// printed through the installed writer when logging is on and the channel
/// is enabled. Silent otherwise.
///
/// Channels are named by texts; equal texts name the same channel. Channels
/// are only ever added.
/// Threads: the switches are set by the UI thread at start-up and shutdown.

/// The sink of the channel log.
class ktLogWriter {
public:
    virtual ~ktLogWriter() = default;
    /// An 8-bit format with its arguments (the framework's letters: %S a
    /// UTF-16 text, %s an 8-bit text).
    virtual void write(const char* channel, const char* format, va_list arguments) = 0;
    /// A UTF-16 format with its arguments (the same letters).
    virtual void writeW(const char* channel, const char16_t* format, va_list arguments) = 0;
};

/// Installs the writer (null removes it); the caller keeps ownership.
void setConsoleLogWriter(ktLogWriter* writer);

namespace ktLog {

/// The master switch, off at start.
void enableLogging();
void disableLogging();
bool isLoggingEnabled();

/// Sets the channel's state, adding the channel when it is new (its name
/// is copied). A null name does nothing.
void enableChannel(const char* name);
void disableChannel(const char* name);
/// False for a channel never named.
bool isChannelEnabled(const char* name);

/// Hands the line to the writer when logging is on, a writer is installed
/// and the channel is enabled.
void log(const char* channel, const char* format, ...);
void logW(const char* channel, const char16_t* format, ...);

} // namespace ktLog
