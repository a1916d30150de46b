#pragma once

#include <string>
#include <vector>

/// The rule look-up behind the automatic answers of the dialogs module, and
/// the pieces of the rules format that the file dialogs' rules share with it.
namespace PlatAutoAnswers {

/// ASCII letters folded to lower case; every other byte unchanged.
std::string lower(std::string s);
/// Whether the subject matches the pattern, with "*" (any run) and "?" (any
/// one byte); both sides are compared as they are, so callers lower them.
bool globMatch(const char* pattern, const char* subject);
/// Splits a rule line into words at blanks; a quoted word may hold spaces
/// and "#" outside quotes ends the line. False for an unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>* words);
/// The whole content of a rules file; false when it cannot be opened.
bool readRulesFile(const char* path, std::string* text);

/// The answer word of the first rule of that kind whose pattern matches the
/// subject, with "rule at <where>" in `source`; empty when no rule matches.
std::string find(const std::string& kind, const std::string& subject, std::string* source);
/// Writes the line to standard error and to the kept log.
void log(const std::string& line);

} // namespace PlatAutoAnswers
