#pragma once

#include "Components/Base/OS/ktLog.h"

/// Writes channel log lines to standard output: the channel, " - ", the
/// formatted text and a line feed. Wide formats are written as UTF-8 bytes
/// on the same narrow stream.
/// Threads: the thread that logs; standard output's own lock keeps lines
/// whole.
class ktConsoleLogWriter : public ktLogWriter {
public:
    void write(const char* channel, const char* format, va_list arguments) override;
    void writeW(const char* channel, const char16_t* format, va_list arguments) override;
};
