#pragma once

#include "Components/Platform/Printing/Printing.h"

#include <string>

/// The CUPS side of printing: hands a finished PDF to the destination;
/// false when CUPS refused it.
bool platSubmitToCups(const std::u16string& destination, const std::string& file,
                      const std::string& title);
/// The CUPS destinations with their default paper and margins.
std::vector<PlatPrintDestination> platCupsDestinations();

/// The print window (pageSetup false) or the page set-up window over the
/// owner, on a display: the user picks a destination, starting at the one
/// given, and for the page set-up types the four margins (in thousandths of
/// an inch, else hundredths of a millimetre; left, top, right, bottom),
/// starting at those given. True on OK with both written back; false on
/// Cancel or when there is no destination, leaving both as they were.
bool platRunPrintWindow(HWND owner, bool pageSetup, bool inches, PlatPrintDestination* destination,
                        RECT* margins);
