#pragma once

#include <string>

/// The rule look-up behind the automatic answers of the dialogs module.
namespace PlatAutoAnswers {

/// The answer word of the first rule of that kind whose pattern matches the
/// subject, with "rule at <where>" in `source`; empty when no rule matches.
std::string find(const std::string& kind, const std::string& subject, std::string* source);
/// Writes the line to the kept log, and to standard error when `echo` (an
/// answer the user gave on the screen is kept only).
void log(const std::string& line, bool echo = true);

} // namespace PlatAutoAnswers
