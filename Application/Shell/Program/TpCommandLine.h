#pragma once

#include "Application/Shell/Program/TpStartupOptions.h"

#include "Components/Base/Utility/ktString.h"

#include <vector>

/// The program's command line read into its switches, its first path and
/// the start-up options.
///
/// Switches begin with "/" and are compared without regard to letter case:
/// "/NOCHECK", "/CHECK", "/VERSION", "/CONSOLE" and "/NOCONSOLE" over the
/// whole argument; "/TESTRECORDING=", "/TESTSAVEIMAGE=", "/CANVASX=",
/// "/CANVASY=", "/AppWidth=", "/AppHeight=", "/Speed=" and "/Loop=" over
/// their own length, the rest of the argument being the value. Later
/// switches override earlier ones. "/Speed=" reads a decimal integer (so
/// "2.5" gives 2) and "/Loop=" a decimal number truncated toward zero. A
/// number that does not read leaves the option as it was; so do sizes
/// outside 1..30000 (the largest picture side) and a window side outside
/// 1..30000.
///
/// Any other argument is a path; only the first counts. Since absolute
/// paths begin with "/" here, an argument that begins with "/" and matches
/// no switch is a path when it holds another "/" before any "="; otherwise
/// it is a misspelt switch and is ignored.
struct TpCommandLine {
    /// Reads the arguments (the program's own name not included).
    static TpCommandLine parse(const std::vector<ktString::IString>& arguments);

    bool noCheck = false;
    bool console = false;
    bool version = false;
    /// The first path, empty when none.
    ktString::IString firstPath;
    /// The option values; copied into `TpStartupOptions::instance` by the
    /// start-up sequence.
    ktString::IString testRecordingPath;
    ktString::IString testSaveImagePath;
    int32_t canvasWidth = TpStartupOptions::kDefaultWidth;
    int32_t canvasHeight = TpStartupOptions::kDefaultHeight;
    int32_t windowWidth = TpStartupOptions::kDefaultWidth;
    int32_t windowHeight = TpStartupOptions::kDefaultHeight;
    float playbackSpeed = 1.0f;
    int32_t loopCount = 1;

    /// Stores the option values into the record.
    void storeInto(TpStartupOptions& options) const;
};
