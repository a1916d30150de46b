#pragma once

#include "Components/Base/OS/ktConsoleLogWriter.h"

/// The console log writer that the "/CONSOLE" switch installs. Standard
/// output and standard error are already the terminal's (there is no
/// console to allocate): construction makes both unbuffered, so prints show
/// at once, and announces itself on each with "Stdout console Allocated"
/// and "Stderr console Allocated".
/// Threads: made and destroyed by the UI thread.
class ktWinConsoleLogWriter : public ktConsoleLogWriter {
public:
    ktWinConsoleLogWriter();
    ~ktWinConsoleLogWriter() override;
    ktWinConsoleLogWriter(const ktWinConsoleLogWriter&) = delete;
    ktWinConsoleLogWriter& operator=(const ktWinConsoleLogWriter&) = delete;
};
