#pragma once

#include "Components/Platform/Input/Wintab.h"

/// Test hooks of the tablet facade: what the tablet reports of itself,
/// where a test needs a tablet unlike the pens it declares.
/// Threads: any.
struct PlatWintabTestTablet {
    /// Resolution of the X and Y axes in lines per centimetre; 0 takes the
    /// pen's (its dots per millimetre times 10).
    FIX32 resolutionX = 0;
    FIX32 resolutionY = 0;
    /// Output extent of the default digitizing context (the tablet's
    /// dots); 0 takes the pen's dots across the virtual screen.
    LONG digitizerExtX = 0;
    LONG digitizerExtY = 0;
    /// The cursor index of the pen's tip (the eraser stays 2).
    UINT tipCursor = 1;
    /// What the pen's three buttons do (CSR_SYSBTNMAP), for every cursor.
    BYTE buttonMap[3] = {SBN_LCLICK, SBN_RCLICK, SBN_MCLICK};
    /// After `opensBeforeFailing` more WTOpenA calls succeeded, the next
    /// `failingOpens` fail.
    int opensBeforeFailing = 0;
    int failingOpens = 0;
};

/// Replaces the settings; `platWintabResetTestTablet` restores the
/// defaults.
void platWintabSetTestTablet(const PlatWintabTestTablet& tablet);
void platWintabResetTestTablet();
/// The number of contexts open now.
int platWintabOpenContexts();
/// The description of an open context as it was opened; false for a
/// handle that names none.
bool platWintabContextDescription(HCTX context, LOGCONTEXTA* description);
