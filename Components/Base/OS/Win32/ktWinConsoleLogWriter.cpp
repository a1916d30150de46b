/*
 * Switches standard output and error to unbuffered printing, flushing both first so that earlier
 * text comes out ahead of the announcements.
 */
#include "Components/Base/OS/Win32/ktWinConsoleLogWriter.h"

#include <cstdio>

ktWinConsoleLogWriter::ktWinConsoleLogWriter() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::fputs("Stdout console Allocated\n", stdout);
    std::fputs("Stderr console Allocated\n", stderr);
}

ktWinConsoleLogWriter::~ktWinConsoleLogWriter() {
    std::fflush(stdout);
}
