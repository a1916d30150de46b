/*
 * Formats each log message into a string, narrow or wide, and prints it after its channel name
 * with a single fprintf call.
 */
#include "Components/Base/OS/ktConsoleLogWriter.h"

#include "Components/Base/Utility/ktString.h"

#include <cstdio>

void ktConsoleLogWriter::write(const char* channel, const char* format, va_list arguments) {
    ktString::CString text;
    // When formatting fails, the line is still printed, with the channel and an empty text.
    if (text.vformat(format, arguments) == ktString::CString::npos)
        text = ktString::CString();
    std::fprintf(stdout, "%s - %s\n", channel, text.asChar());
}

void ktConsoleLogWriter::writeW(const char* channel, const char16_t* format, va_list arguments) {
    ktString::IString text;
    if (text.vformat(format, arguments) == ktString::IString::npos)
        text = ktString::IString();
    std::fprintf(stdout, "%s - %s\n", channel, text.asUTF8());
}
