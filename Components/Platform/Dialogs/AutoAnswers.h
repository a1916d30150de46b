#pragma once

#include <string>
#include <vector>

/// Automatic answers of modal UI. The headless backend shows nothing: a
/// message box answers with its default button unless a rule chooses
/// otherwise, and every answer is logged on standard error and kept for
/// tests.
///
/// Rules come from the file named by the environment variable
/// PLAT_AUTO_ANSWERS (read on first use) or from the calls below. One rule a
/// line, the first that matches wins, "#" starts a comment:
///
///   <kind> <pattern> <answer>
///   messagebox "Do you want to save*" no
///   messagebox * notshown
///
/// The kind names the UI: "messagebox" (the pattern is matched against the
/// message text), "dialog" (against the template identifier in decimal)
/// and "propertysheet" (against the caption); other kinds are kept for the
/// UI that comes later. Patterns take "*" and "?" wildcards and ignore the
/// case of ASCII letters. Dialogs and sheets are answered with a button:
/// ok, cancel, abort, retry, ignore, yes, no, tryagain, continue, or a
/// control identifier in decimal (Dialogs.h). Message-box answers
/// are ok, cancel, abort, retry, ignore, yes, no, tryagain, continue,
/// default (the default button) and notshown (the box fails as one that
/// cannot be shown). An answer naming a button the box does not have falls
/// back to the default button, and the log says so.
///
/// Threads: any; one lock guards the rules and the log.

/// Reads rules from a file, replacing the current ones. Null clears them.
/// Lines that cannot be read are reported on standard error with their line
/// number and skipped; false when the file cannot be read (the rules are
/// then cleared) or any line was bad.
bool platSetAutoAnswerRules(const char* path);
/// The same from text; errors go to `errors` (one per line) when given.
bool platSetAutoAnswerRulesText(const std::string& text,
                                std::vector<std::string>* errors = nullptr);
/// Lines logged since the start or the last clear, oldest first.
std::vector<std::string> platAutoAnswerLog();
void platClearAutoAnswerLog();
