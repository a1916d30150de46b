/*
 * Keeps one process-wide set of rules for answering modal UI without a user, and the log of
 * answers given. Rule text, from a file or a string, is split by AutoAnswerRules, which passes the
 * words of each line to checkLine; accepted lines are stored lowered, and find later returns a
 * matching answer with its source. The public functions all go through the same lazily built set,
 * and so share its lock.
 */
#include "Components/Platform/Dialogs/AutoAnswers.h"

#include "Components/Platform/Dialogs/AutoAnswerRulesPrivate.h"
#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"

#include <set>

namespace {

using PlatAutoAnswers::AutoAnswerRules;
using PlatAutoAnswers::lower;

const std::set<std::string>& messageBoxAnswers() {
    static const std::set<std::string> answers = {"ok",       "cancel",  "abort",   "retry",
                                                  "ignore",   "yes",     "no",      "tryagain",
                                                  "continue", "default", "notshown"};
    return answers;
}

// Every line is a rule of some kind here; only message-box answers are
// checked against the buttons there are.
std::string checkLine(const std::vector<std::string>& words, const std::string& where,
                      std::vector<AutoAnswerRules::Rule>* rules) {
    if (words.size() != 3)
        return "expected <kind> <pattern> <answer>";
    std::string kind = lower(words[0]);
    if (kind == "messagebox" && !messageBoxAnswers().count(lower(words[2])))
        return "unknown message-box answer " + words[2];
    if (kind == "dialog" || kind == "propertysheet") {
        std::string answer = lower(words[2]);
        // The order of the tests protects std::stoul, which throws on an empty or non-numeric word
        // and on overflow: 65535 passes, 65536 fails the range, and 123456 is stopped by its
        // length.
        bool number = !answer.empty() &&
                      answer.find_first_not_of("0123456789") == std::string::npos &&
                      answer.size() <= 5 && std::stoul(answer) <= 0xFFFF;
        // "default" and "notshown" make sense for message boxes only, so they are refused here.
        if (!number &&
            (!messageBoxAnswers().count(answer) || answer == "default" || answer == "notshown"))
            return "unknown dialog answer " + words[2] +
                   " (a button: ok, cancel, yes, no, ... or "
                   "a control identifier)";
    }
    if (kind == "colorchooser") {
        const std::string answer = lower(words[2]);
        if (answer != "cancel" &&
            (answer.size() != 6 ||
             answer.find_first_not_of("0123456789abcdef") != std::string::npos))
            return "unknown colour-chooser answer " + words[2] +
                   " (cancel or rrggbb in hexadecimal)";
    }
    rules->push_back({lower(words[0]), lower(words[1]), lower(words[2]), where});
    return {};
}

AutoAnswerRules& rules() {
    // Never deleted, so destructors of other statics can still look up rules and log while the
    // process exits.
    static auto* r = // outlives every static that shows a message box
        new AutoAnswerRules("auto-answer rules", "unterminated quoted pattern", checkLine);
    return *r;
}

} // namespace

bool platSetAutoAnswerRules(const char* path) {
    return rules().loadFile(path);
}

bool platSetAutoAnswerRulesText(const std::string& text, std::vector<std::string>* errors) {
    return rules().loadText(text, errors);
}

std::vector<std::string> platAutoAnswerLog() {
    return rules().logLines();
}

void platClearAutoAnswerLog() {
    rules().clearLog();
}

namespace PlatAutoAnswers {

std::string find(const std::string& kind, const std::string& subject, std::string* source) {
    AutoAnswerRules::Rule match;
    if (!rules().find(kind, subject, &match))
        return {};
    *source = "rule at " + match.where;
    return match.answer;
}

void log(const std::string& line, bool echo) {
    rules().log(line, echo);
}

} // namespace PlatAutoAnswers
