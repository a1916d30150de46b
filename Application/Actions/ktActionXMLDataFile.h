#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ktAction;

/// A recording file: the manager's recorded actions with their start times,
/// parameters and events, and the recording's duration, as XML ("*.xml") or
/// as a ZIP archive ("*.zip") holding that XML under "recording.xml" beside
/// the image side files that some parameters produce. The extension decides,
/// ignoring case; any other extension is refused.
///
/// Loading replaces the manager's recording only when the whole file was
/// read; a refused file leaves the recording as it was and says why. An
/// archive is unpacked into a fresh private folder that is removed
/// afterwards, whatever happened; saving an archive writes a temporary file
/// beside the target that replaces it only when complete.
///
/// The object also serves as the in-memory form of one file while it is
/// read or written: its name, its duration and its actions in file order
/// (owned: the object deletes the actions it still holds when it goes).
///
/// Threads: UI thread only.
class ktActionXMLDataFile {
public:
    class ContentHandler;

    /// The most a recording archive (.zip) unpacks to, all its files
    /// together, and the most files it holds; an archive that declares more
    /// is refused before anything is unpacked.
    static constexpr uint64_t kRecordingArchiveMaxBytes = uint64_t(512) << 20;
    static constexpr uint64_t kRecordingArchiveMaxEntries = 10000;

    /// The process-wide saver, which holds no state.
    static ktActionXMLDataFile& instance();

    ktActionXMLDataFile() = default;
    explicit ktActionXMLDataFile(const ktString::IString& fileName);
    /// Deletes the actions still held.
    ~ktActionXMLDataFile();
    ktActionXMLDataFile(const ktActionXMLDataFile&) = delete;
    ktActionXMLDataFile& operator=(const ktActionXMLDataFile&) = delete;

    /// Writes the manager's recording to the path. False, with nothing
    /// written, for another extension than "xml" or "zip", and when any
    /// part could not be written (an earlier file there is then kept).
    bool saveRecording(const ktString::IString& path);
    /// Reads the file at the path into the manager's recording. False when
    /// the file could not be read; `message` (may be null) then receives the
    /// reader's reason when it gave one.
    bool loadRecording(const ktString::IString& path, ktString::IString* message = nullptr);

    const ktString::IString& fileName() const { return fileName_; }
    float duration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    /// The actions in file order; the object owns them.
    ktDynArrayOf<ktAction*>& actions() { return actions_; }

private:
    ktString::IString fileName_;
    float duration_ = 0.0f;
    ktDynArrayOf<ktAction*> actions_;
};
