#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringContainers.h"

#include <cstdint>

/// A table of localised texts: key -> text, both `IString`, ordered and
/// matched exactly, unit by unit (keys are case-sensitive).
using ktStringTable = ktIStringTreeMap<ktString::IString>;

/// Reads a ".strings" text into the table (emptied first) and answers the
/// number of entries, or -1 after a syntax error, which leaves the table
/// empty.
///
/// The format: entries `"key" = "value";` separated by white space, with
/// block comments. Inside quotes a backslash escapes the next unit
/// (\" \\ \n \r \t; before any other unit both are dropped); a line break
/// is ordinary white space. A comment ends at the first "/" after a "*",
/// so a comment holding "*" followed later by "/" ends there. There are no
/// line comments. A later entry with the same key replaces an earlier one.
/// The text ends at its first NUL unit and must end between entries.
int parseStringsTable(const ktString::IString& text, ktStringTable& table);
