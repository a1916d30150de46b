#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Which pointer devices of the display are pens: the classification table
/// and the user's override file. Backend-neutral: the display backend
/// describes each device, this decides.
/// Threads: any (no state).
namespace PlatPen {

enum class Kind { Other, Pen, Eraser };

/// "pen", "eraser" or "other".
const char* kindName(Kind kind);

/// A device as the display describes it.
struct DeviceDescription {
    std::string name;
    /// A pointing device (keyboards are never pens).
    bool pointer = true;
    /// The labels of its valuators ("Abs X", "Abs Pressure", "Abs Tilt X",
    /// ...), empty for an unlabelled one.
    std::vector<std::string> valuators;
};

/// A line of the override file: devices whose name matches the pattern
/// (shell wildcards * ? [...], case-insensitive) are of that kind.
struct OverrideRule {
    std::string pattern;
    Kind kind = Kind::Other;
    bool operator==(const OverrideRule&) const = default;
};

/// The kind of a device: the first override rule whose pattern matches its
/// name decides; otherwise the built-in table, whose first matching row
/// decides (names first, then the valuators).
Kind classify(const DeviceDescription& device, const std::vector<OverrideRule>& overrides);

/// Reads the override file's text: one rule a line, "pattern = kind" with
/// kind "pen", "eraser" or "other" (the last '=' splits, so patterns may
/// hold one), blank lines and lines starting with '#' ignored. A line that
/// does not read is skipped and described in `problems` (when given).
std::vector<OverrideRule> parseOverrides(std::string_view text,
                                         std::vector<std::string>* problems = nullptr);

/// The override file: "pen-devices" in the program's folder of the user's
/// configuration ($XDG_CONFIG_HOME/Quillmere); at most 64 KiB of it are
/// read. A missing file gives no rules; problems are reported on stderr.
std::string overridePath();
std::vector<OverrideRule> loadOverrides();

} // namespace PlatPen
