#pragma once

#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/OS/ktOSPrivateFile.h"
#include "Components/Base/Utility/ktString.h"

#include <string>

/// The bridge program's checks of a request, all made before any operation
/// runs, and what they leave open for the operation.
///
/// A request is refused when a text field lacks its terminator; when a path
/// it uses is empty or holds a lone surrogate; when its reply path (and, for
/// a save, its pixel path) is not an exchange file of ours
/// (`ktOS::PrivateFile`: directly in the private temporary folder, a "KLV"
/// name, a plain file of this user with one link); when a save does not name
/// 4 bytes per pixel, names a side that is not positive or an image larger
/// than the client takes (`kBridgeMaxSide` per side, `kBridgeMaxPixels` in
/// all), or its pixel file does not hold exactly width x height x 4 bytes.
/// Threads: any; the functions keep no state.

enum class BridgeCommand { OpenFromFile, SaveToFile, GetSize, Other };

/// The request's command, compared without regard to case.
BridgeCommand bridgeCommandOf(const BridgeRecord& request);

/// What passed the checks: the reply file opened for writing (its bytes
/// kept until the reply is written), and for a save the raw pixel file
/// opened for reading.
struct BridgeExchange {
    BridgeCommand command = BridgeCommand::Other;
    ktOS::PrivateFile reply;
    ktOS::PrivateFile pixels;
};

/// Reads the request file: a regular file, opened without blocking, of at
/// least 1800 bytes. False otherwise (nothing is read from a FIFO or a
/// device).
bool readBridgeRequest(const ktString::IString& path, BridgeRecord& request);

/// Checks the request and opens its files. False with the refused field's
/// name and the reason; nothing was changed then.
bool checkBridgeRequest(const BridgeRecord& request, BridgeExchange& exchange, std::string* field,
                        std::string* reason);
