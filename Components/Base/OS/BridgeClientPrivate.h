#pragma once

#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/OS/ktOSPrivateFile.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

#include <cstddef>

/// The system side of the bridge client: the program folder, a run of the
/// bridge program with a time-out, and the checked reading of a reply's raw
/// pixel file.
namespace bridgeClient {

/// The folder of the running program, or empty when it cannot be read.
ktString::IString programFolder();

/// Starts the command through the process manager and waits for it to end
/// for at most timeoutMs. The child's process group is killed afterwards
/// (at once when the time ran out). True only when the program was started
/// and ended in time.
bool runWithTimeout(const ktIStringArray& command, int timeoutMs);

/// A reply's raw pixel file, opened only after it has been checked (its
/// dimensions here, its location and kind by `ktOS::PrivateFile`). The file
/// is closed by the destructor; `removeFile` deletes the checked file.
class PixelFile {
public:
    enum class Check {
        Accepted,
        Refused,   ///< not ours, or dimensions out of range: never touched
        WrongSize, ///< ours, but its size does not match the dimensions
    };

    PixelFile() = default;
    ~PixelFile();
    PixelFile(const PixelFile&) = delete;
    PixelFile& operator=(const PixelFile&) = delete;

    /// Checks the reply's dimensions and pixel path and opens the file.
    Check open(const BridgeImageInfo& info, const ktString::IString& path);
    /// Reads exactly size bytes; false when fewer can be read.
    bool read(void* buffer, std::size_t size);
    /// Closes the file and deletes it (only a file that passed the location
    /// checks).
    void removeFile();

private:
    ktOS::PrivateFile file_;
};

} // namespace bridgeClient
