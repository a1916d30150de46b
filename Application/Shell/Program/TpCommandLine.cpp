/*
 * Reads the argument list into a `TpCommandLine` value and, as a separate step, copies its option
 * values into the start-up record. Each argument runs down one chain of tests, first against the
 * switches and then as a path or a misspelt switch. The number readers write their result only on
 * success, so a bad value keeps the default or what an earlier switch set. Parsing itself changes
 * nothing outside the returned value.
 */
#include "Application/Shell/Program/TpCommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

using ktString::IString;

namespace {

// The largest side of a picture, and so of the playback canvas.
constexpr int32_t kMaxSide = 30000;

// Sets `length` even when the match fails, so it is meaningful to the caller only after true. For
// "/canvasx=800" against "/CANVASX=" it is 9, and the text from 9 on is "800".
bool startsWithNoCase(const IString& text, const char16_t* prefix, uint32_t& length) {
    const IString head(prefix);
    length = head.length();
    return text.length() >= length && text.substr(0, length).compareNoCase(head) == 0;
}

// A decimal integer at the start of the text, as "%d" reads one: leading
// white space, a sign, digits; anything may follow.
bool readInteger(const IString& value, int32_t& out) {
    const std::string text = value.asUTF8();
    const char* start = text.c_str();
    char* end = nullptr;
    // `strtol` sets `errno` on overflow but does not clear it on success; a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const long number = std::strtol(start, &end, 10);
    // `end == start` means no digits were read. The 32-bit bounds are needed where `long` is wider
    // than `int32_t`.
    if (end == start || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    out = static_cast<int32_t>(number);
    return true;
}

// A decimal number at the start of the text, as "%f" reads one.
bool readNumber(const IString& value, double& out) {
    const std::string text = value.asUTF8();
    const char* start = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    // `strtod` also accepts "inf" and "nan" and returns infinity on overflow; none of these may
    // reach the conversion to an integer.
    if (end == start || !std::isfinite(number))
        return false;
    out = number;
    return true;
}

// "640px" gives 640, while "0", "30001" and "wide" leave `side` as it was.
void readSide(const IString& value, int32_t& side) {
    int32_t read = 0;
    if (readInteger(value, read) && read >= 1 && read <= kMaxSide)
        side = read;
}

} // namespace

TpCommandLine TpCommandLine::parse(const std::vector<IString>& arguments) {
    TpCommandLine line;
    bool havePath = false;
    for (const IString& argument : arguments) {
        // Skipped before the first character is read, and so that an empty argument does not take
        // the place of the first path.
        if (argument.isEmpty())
            continue;
        bool isSwitch = argument.charAt(0) == u'/';
        if (isSwitch) {
            uint32_t n = 0;
            auto whole = [&argument](const char16_t* name) {
                return argument.compareNoCase(IString(name)) == 0;
            };
            // Every attempt overwrites `n`; in the branch that matched it holds that switch's own
            // length, where the value begins.
            auto valued = [&](const char16_t* name) { return startsWithNoCase(argument, name, n); };
            if (whole(u"/NOCHECK")) {
                line.noCheck = true;
            } else if (whole(u"/CHECK")) {
                line.noCheck = false;
            } else if (whole(u"/VERSION")) {
                line.version = true;
            } else if (whole(u"/CONSOLE")) {
                line.console = true;
            } else if (whole(u"/NOCONSOLE")) {
                line.console = false;
            } else if (valued(u"/TESTRECORDING=")) {
                line.testRecordingPath = argument.substr(n);
            } else if (valued(u"/TESTSAVEIMAGE=")) {
                line.testSaveImagePath = argument.substr(n);
            } else if (valued(u"/CANVASX=")) {
                readSide(argument.substr(n), line.canvasWidth);
            } else if (valued(u"/CANVASY=")) {
                readSide(argument.substr(n), line.canvasHeight);
            } else if (valued(u"/AppWidth=")) {
                readSide(argument.substr(n), line.windowWidth);
            } else if (valued(u"/AppHeight=")) {
                readSide(argument.substr(n), line.windowHeight);
            } else if (valued(u"/Speed=")) {
                int32_t speed = 0;
                if (readInteger(argument.substr(n), speed))
                    line.playbackSpeed = static_cast<float>(speed);
            } else if (valued(u"/Loop=")) {
                double loops = 0.0;
                // The clamp comes before the cast because converting a double outside the
                // integer's range is undefined: "1e12" gives 2147483647, and "-2.7" gives -2.
                if (readNumber(argument.substr(n), loops))
                    line.loopCount = static_cast<int32_t>(
                        std::trunc(std::fmax(std::fmin(loops, INT32_MAX), INT32_MIN)));
            } else {
                // No switch: an absolute path, or a misspelt switch (whose
                // name, up to any "=", holds no further "/").
                const uint32_t slash = argument.find(u'/', 1);
                // "/home/a=b.png" has its second slash at 5, before the "=" at 7, and is a path.
                // "/Sped=a/b" has it at 7, after the "=" at 5, and is dropped, as is
                // "/picture.png", which has no second slash.
                isSwitch = slash == IString::npos || slash > argument.find(u'=');
            }
            if (isSwitch)
                continue;
        }
        if (!havePath) {
            line.firstPath = argument;
            havePath = true;
        }
    }
    return line;
}

// Writes all eight options, defaults included, over whatever the record held. The three flags and
// the first path are not copied and must be read from this object.
void TpCommandLine::storeInto(TpStartupOptions& options) const {
    options.testRecordingPath = testRecordingPath;
    options.testSaveImagePath = testSaveImagePath;
    options.canvasWidth = canvasWidth;
    options.canvasHeight = canvasHeight;
    options.windowHeight = windowHeight;
    options.windowWidth = windowWidth;
    options.loopCount = loopCount;
    options.playbackSpeed = playbackSpeed;
}
