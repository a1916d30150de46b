#pragma once

#include "Components/Platform/Printing/Printing.h"

#include <string>

/// The CUPS side of printing: hands a finished PDF to the destination;
/// false when CUPS refused it.
bool platSubmitToCups(const std::u16string& destination, const std::string& file,
                      const std::string& title);
/// The CUPS destinations with their default paper and margins.
std::vector<PlatPrintDestination> platCupsDestinations();
