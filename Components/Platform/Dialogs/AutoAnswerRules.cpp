/*
 * Reads line-based rules from a file or a string and finds the first one whose kind and wildcard
 * pattern fit a subject. Both load paths clear the old rules, then parse splits each line into
 * words and hands them to the check callback, which is given the rule list to fill. A bad line is
 * reported on stderr and does not stop the lines after it. If nothing was loaded before the first
 * lookup, that lookup loads the file named by an environment variable. One mutex guards the rules
 * and the log.
 */
#include "Components/Platform/Dialogs/AutoAnswerRulesPrivate.h"

#include <cstdio>
#include <cstdlib>

namespace PlatAutoAnswers {

namespace {

// The whole of s must match, and case counts. Pattern "a*bc" on "abbc": the star first takes
// nothing, "c" fails against the second "b", so the star takes one "b" and "bc" then matches.
bool globMatch(const char* p, const char* s) {
    // Iterative matcher with one back-track point for the last "*".
    const char* starP = nullptr;
    const char* starS = nullptr;
    while (*s) {
        // Tested before the literal comparison, so a "*" in the subject cannot use up the
        // pattern's star as a plain character.
        if (*p == '*') {
            starP = ++p;
            starS = s;
        } else if (*p == '?' || (*p && *p == *s)) {
            ++p;
            ++s;
        } else if (starP) {
            p = starP;
            s = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the subject.
    while (*p == '*')
        ++p;
    return *p == 0;
}

// Splits a rule line into words; false for an unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>* words) {
    words->clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // A "#" starts a comment only where a word would begin; a#b stays one word.
            break;
        } else if (c == '"') {
            // Quotes keep blanks and "#" inside a word, and "" gives an empty word. There is no
            // escape for a quote.
            std::string w;
            ++i;
            while (i < n && line[i] != '"')
                w += line[i++];
            if (i >= n)
                return false;
            ++i;
            words->push_back(w);
        } else {
            std::string w;
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                w += line[i++];
            words->push_back(w);
        }
    }
    return true;
}

bool readRulesFile(const char* path, std::string* text) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    text->clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    std::fclose(f);
    return true;
}

} // namespace

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

AutoAnswerRules::AutoAnswerRules(const char* owner, const char* unterminated, LineCheck check)
    : owner_(owner), unterminated_(unterminated), check_(check) {}

bool AutoAnswerRules::loadFile(const char* path) {
    std::lock_guard lock(mutex_);
    return loadFileLocked(path);
}

bool AutoAnswerRules::loadText(const std::string& text, std::vector<std::string>* errors) {
    std::lock_guard lock(mutex_);
    // Also keeps a later find from replacing these rules with the environment's file.
    loaded_ = true;
    rules_.clear();
    std::vector<std::string> found;
    bool ok = parse(text, "rules", &found);
    report(found);
    if (errors)
        *errors = found;
    return ok;
}

bool AutoAnswerRules::find(const std::string& kind, const std::string& subject, Rule* match) {
    std::lock_guard lock(mutex_);
    if (!loaded_) {
        const char* path = std::getenv("PLAT_AUTO_ANSWERS");
        loadFileLocked(path && *path ? path : nullptr);
    }
    const std::string lowered = lower(subject);
    for (const Rule& r : rules_) {
        // The kind must match exactly. Only the subject is lowered here, so a pattern matches
        // letters only if stored in lower case.
        if (r.kind == kind && globMatch(r.pattern.c_str(), lowered.c_str())) {
            *match = r;
            return true;
        }
    }
    return false;
}

void AutoAnswerRules::log(const std::string& line, bool echo) {
    if (echo)
        std::fprintf(stderr, "%s\n", line.c_str());
    std::lock_guard lock(mutex_);
    log_.push_back(line);
}

std::vector<std::string> AutoAnswerRules::logLines() {
    std::lock_guard lock(mutex_);
    return log_;
}

void AutoAnswerRules::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// The caller must hold mutex_. A null path means no rules and counts as success.
bool AutoAnswerRules::loadFileLocked(const char* path) {
    // Set before reading, so find does not retry a file that failed.
    loaded_ = true;
    rules_.clear();
    if (!path)
        return true;
    std::string text;
    if (!readRulesFile(path, &text)) {
        std::fprintf(stderr, "%s: cannot read %s; no rules in force\n", owner_, path);
        return false;
    }
    std::vector<std::string> errors;
    bool ok = parse(text, path, &errors);
    report(errors);
    return ok;
}

bool AutoAnswerRules::parse(const std::string& text, const std::string& origin,
                            std::vector<std::string>* errors) {
    bool ok = true;
    size_t start = 0, lineNo = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? nl : nl - start);
        // Stepping past the end stops the loop after a last line without a newline: for "a\nb",
        // start goes 0, 2, 4.
        start = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::vector<std::string> words;
        std::string where = origin + ":" + std::to_string(lineNo);
        std::string problem;
        if (!splitWords(line, &words))
            problem = unterminated_;
        else if (words.empty())
            continue;
        else
            problem = check_(words, where, &rules_);
        if (!problem.empty()) {
            ok = false;
            if (errors)
                errors->push_back(where + ": " + problem);
        }
    }
    return ok;
}

void AutoAnswerRules::report(const std::vector<std::string>& errors) const {
    for (const std::string& e : errors)
        std::fprintf(stderr, "%s: %s (line skipped)\n", owner_, e.c_str());
}

} // namespace PlatAutoAnswers
