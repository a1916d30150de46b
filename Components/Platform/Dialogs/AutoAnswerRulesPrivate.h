#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace PlatAutoAnswers {

/// ASCII letters folded to lower case; every other byte unchanged.
std::string lower(std::string s);

/// One set of automatic-answer rules and the log of the answers given, behind
/// one lock: the message boxes and the file dialogs each keep one.
///
/// Rules come from the file named by PLAT_AUTO_ANSWERS (read at the first
/// look-up) or from loadFile and loadText, which replace the current ones.
/// One rule a line, words split at blanks, a quoted word may hold spaces and
/// "#" outside quotes starts a comment. Each set checks its own lines with
/// its LineCheck; a file may hold the rules of several sets. Lines that
/// cannot be read are reported on standard error with their line number and
/// skipped.
/// Threads: any.
class AutoAnswerRules {
public:
    struct Rule {
        std::string kind;
        std::string pattern; ///< matched against the lowered subject
        std::string answer;
        std::string where; ///< "<origin>:<line>"
    };

    /// Checks the words of one non-empty line read at `where`: adds its rule
    /// to `rules`, or answers what is wrong with it (empty for a line that is
    /// fine, or that belongs to another set).
    using LineCheck = std::string (*)(const std::vector<std::string>& words,
                                      const std::string& where, std::vector<Rule>* rules);

    /// `owner` names the set in messages ("auto-answer rules");
    /// `unterminated` is the problem reported for an unterminated quote.
    AutoAnswerRules(const char* owner, const char* unterminated, LineCheck check);
    AutoAnswerRules(const AutoAnswerRules&) = delete;
    AutoAnswerRules& operator=(const AutoAnswerRules&) = delete;

    /// Reads the rules of a file; null clears them. False when the file
    /// cannot be read (the rules are then cleared) or any line was bad.
    bool loadFile(const char* path);
    /// The same from text; the problems go to `errors` when given.
    bool loadText(const std::string& text, std::vector<std::string>* errors);
    /// The first rule of the kind whose pattern matches the subject, with "*"
    /// and "?" wildcards and ASCII case ignored; false when none does.
    bool find(const std::string& kind, const std::string& subject, Rule* match);

    /// Keeps the line, and writes it to standard error when `echo`: an
    /// answer given for the user is worth a line there (a batch run shows
    /// what it said yes to), one the user gave on the screen is not.
    void log(const std::string& line, bool echo = true);
    /// The lines kept since the start or the last clear, oldest first.
    std::vector<std::string> logLines();
    void clearLog();

private:
    bool loadFileLocked(const char* path);
    bool parse(const std::string& text, const std::string& origin,
               std::vector<std::string>* errors);
    void report(const std::vector<std::string>& errors) const;

    const char* owner_;
    const char* unterminated_;
    LineCheck check_;
    std::mutex mutex_;
    bool loaded_ = false;
    std::vector<Rule> rules_;
    std::vector<std::string> log_;
};

} // namespace PlatAutoAnswers
