/*
 * Turns a request record into something an operation can run on. The record is read and its
 * command recognised, then its fields are checked in a fixed order while the files it names are
 * opened into the exchange. Text fields must be known to end before they are read as strings, so
 * that check comes first. The first check that fails names its field and stops the rest, and
 * whatever was opened is closed again.
 */
#include "Bridge/BridgeRequest.h"

#include "Components/Base/OS/BridgeClient.h"

using ktString::IString;

namespace {

// A text field read from a file: it must end within its capacity.
bool terminated(const char16_t* field, int units) {
    // The zero must lie within the first `units` units, so a field filled with text to its last
    // unit fails.
    for (int i = 0; i < units; ++i)
        if (field[i] == 0)
            return true;
    return false;
}

// A path a file can have: not empty, and no lone surrogate (its UTF-8 form
// would name another file).
bool usablePath(const IString& path) {
    bool exact = false;
    (void)path.asUTF8(&exact);
    return !path.isEmpty() && exact;
}

// Either output may be null. The constant false lets a failed check report and leave in one
// statement.
bool refuse(std::string* field, std::string* reason, const char* name, const char* why) {
    if (field)
        *field = name;
    if (reason)
        *reason = why;
    return false;
}

} // namespace

BridgeCommand bridgeCommandOf(const BridgeRecord& request) {
    const IString command = request.commandText();
    if (command.compareNoCase(IString(u"OpenFromFile")) == 0)
        return BridgeCommand::OpenFromFile;
    if (command.compareNoCase(IString(u"SaveToFile")) == 0)
        return BridgeCommand::SaveToFile;
    if (command.compareNoCase(IString(u"GetSize")) == 0)
        return BridgeCommand::GetSize;
    // Not an error: an unknown or empty command still passes `checkFields` and has its reply file
    // opened.
    return BridgeCommand::Other;
}

bool readBridgeRequest(const IString& path, BridgeRecord& request) {
    return !path.isEmpty() && readBridgeRecord(path, request);
}

namespace {

bool checkFields(const BridgeRecord& request, BridgeExchange& exchange, std::string* field,
                 std::string* reason) {
    // Fields the command does not use are checked too: a GetSize with an unterminated `formatName`
    // is refused.
    const struct {
        const char* name;
        const char16_t* text;
        int units;
    } fields[] = {
        {"command", request.command, BridgeRecord::kShortTextUnits},
        {"formatName", request.formatName, BridgeRecord::kShortTextUnits},
        {"replyPath", request.replyPath, BridgeRecord::kPathUnits},
        {"pixelPath", request.pixelPath, BridgeRecord::kPathUnits},
        {"imagePath", request.imagePath, BridgeRecord::kPathUnits},
    };
    for (const auto& f : fields)
        if (!terminated(f.text, f.units))
            return refuse(field, reason, f.name, "text without its terminator");

    exchange.command = bridgeCommandOf(request);
    if (!usablePath(request.replyPathText()))
        return refuse(field, reason, "replyPath", "not a path");
    // Opened for each command, since even an unknown one is answered.
    const ktOS::PrivateFile::Check reply =
        exchange.reply.open(request.replyPathText(), ktOS::PrivateFile::Mode::Write);
    if (reply != ktOS::PrivateFile::Check::Accepted)
        return refuse(field, reason, "replyPath", ktOS::PrivateFile::checkText(reply));

    const BridgeImageInfo& info = request.info;
    switch (exchange.command) {
    case BridgeCommand::OpenFromFile:
    case BridgeCommand::GetSize:
        // The decoder reads only a regular file, opened without blocking: a
        // FIFO or a device fails the operation, never holds it.
        if (!usablePath(request.imagePathText()))
            return refuse(field, reason, "imagePath", "not a path");
        break;
    case BridgeCommand::SaveToFile: {
        if (!usablePath(request.imagePathText()))
            return refuse(field, reason, "imagePath", "not a path");
        if (info.bytesPerPixel != 4)
            return refuse(field, reason, "bytesPerPixel", "not 4");
        // With both sides bad, width is the one named.
        if (info.width <= 0 || info.height <= 0)
            return refuse(field, reason, info.width <= 0 ? "width" : "height", "not positive");
        // The 64-bit product cannot overflow. When both sides fit but the area does not, height is
        // named.
        if (info.width > kBridgeMaxSide || info.height > kBridgeMaxSide ||
            int64_t(info.width) * int64_t(info.height) > kBridgeMaxPixels)
            return refuse(field, reason, info.width > kBridgeMaxSide ? "width" : "height",
                          "image larger than the client takes");
        if (!usablePath(request.pixelPathText()))
            return refuse(field, reason, "pixelPath", "not a path");
        // Opened only once the sides are known to be positive and bounded, so the byte count
        // compared below is meaningful: 2 x 2 needs 16.
        const ktOS::PrivateFile::Check pixels =
            exchange.pixels.open(request.pixelPathText(), ktOS::PrivateFile::Mode::Read);
        if (pixels != ktOS::PrivateFile::Check::Accepted)
            return refuse(field, reason, "pixelPath", ktOS::PrivateFile::checkText(pixels));
        // The file must hold the whole image, no byte more or less.
        if (exchange.pixels.sizeWhenOpened() != int64_t(info.width) * info.height * 4)
            return refuse(field, reason, "pixelPath", "file size is not width x height x 4 bytes");
        break;
    }
    case BridgeCommand::Other:
        break;
    }
    return true;
}

} // namespace

// On success the files stay open in `exchange` for the operation to use. Both closes run on
// refusal, however far the checks got.
bool checkBridgeRequest(const BridgeRecord& request, BridgeExchange& exchange, std::string* field,
                        std::string* reason) {
    if (checkFields(request, exchange, field, reason))
        return true;
    // A refused request keeps nothing open.
    (void)exchange.reply.close();
    (void)exchange.pixels.close();
    return false;
}
