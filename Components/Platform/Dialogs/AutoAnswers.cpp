#include "Components/Platform/Dialogs/AutoAnswers.h"

#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

using PlatAutoAnswers::globMatch;
using PlatAutoAnswers::lower;
using PlatAutoAnswers::readRulesFile;
using PlatAutoAnswers::splitWords;

struct Rule {
    std::string kind;
    std::string pattern;
    std::string answer;
    std::string where;
};

struct State {
    std::mutex mutex;
    bool loaded = false;
    std::vector<Rule> rules;
    std::vector<std::string> log;
};

State& state() {
    static State* s = new State;
    return *s;
}

const std::set<std::string>& messageBoxAnswers() {
    static const std::set<std::string> answers = {"ok",       "cancel",  "abort",   "retry",
                                                  "ignore",   "yes",     "no",      "tryagain",
                                                  "continue", "default", "notshown"};
    return answers;
}

bool parseRules(const std::string& text, const std::string& origin, std::vector<Rule>* rules,
                std::vector<std::string>* errors) {
    bool ok = true;
    size_t start = 0, lineNo = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? nl : nl - start);
        start = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::vector<std::string> words;
        std::string where = origin + ":" + std::to_string(lineNo);
        std::string problem;
        if (!splitWords(line, &words))
            problem = "unterminated quoted pattern";
        else if (words.empty())
            continue;
        else if (words.size() != 3)
            problem = "expected <kind> <pattern> <answer>";
        else if (lower(words[0]) == "messagebox" && !messageBoxAnswers().count(lower(words[2])))
            problem = "unknown message-box answer " + words[2];
        if (!problem.empty()) {
            ok = false;
            if (errors)
                errors->push_back(where + ": " + problem);
            continue;
        }
        rules->push_back({lower(words[0]), lower(words[1]), lower(words[2]), where});
    }
    return ok;
}

void report(const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        std::fprintf(stderr, "auto-answer rules: %s (line skipped)\n", e.c_str());
}

bool loadFileLocked(State& s, const char* path) {
    s.loaded = true;
    s.rules.clear();
    if (!path)
        return true;
    std::string text;
    if (!readRulesFile(path, &text)) {
        std::fprintf(stderr, "auto-answer rules: cannot read %s; no rules in force\n", path);
        return false;
    }
    std::vector<std::string> errors;
    bool ok = parseRules(text, path, &s.rules, &errors);
    report(errors);
    return ok;
}

void ensureLoaded(State& s) {
    if (s.loaded)
        return;
    const char* path = std::getenv("PLAT_AUTO_ANSWERS");
    loadFileLocked(s, path && *path ? path : nullptr);
}

} // namespace

bool platSetAutoAnswerRules(const char* path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return loadFileLocked(s, path);
}

bool platSetAutoAnswerRulesText(const std::string& text, std::vector<std::string>* errors) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.loaded = true;
    s.rules.clear();
    std::vector<std::string> found;
    bool ok = parseRules(text, "rules", &s.rules, &found);
    report(found);
    if (errors)
        *errors = found;
    return ok;
}

std::vector<std::string> platAutoAnswerLog() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.log;
}

void platClearAutoAnswerLog() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.log.clear();
}

namespace PlatAutoAnswers {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool globMatch(const char* p, const char* s) {
    // Iterative matcher with one back-track point for the last "*".
    const char* starP = nullptr;
    const char* starS = nullptr;
    while (*s) {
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
    while (*p == '*')
        ++p;
    return *p == 0;
}

bool splitWords(const std::string& line, std::vector<std::string>* words) {
    words->clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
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

std::string find(const std::string& kind, const std::string& subject, std::string* source) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    std::string lowered = lower(subject);
    for (const Rule& r : s.rules) {
        if (r.kind == kind && globMatch(r.pattern.c_str(), lowered.c_str())) {
            *source = "rule at " + r.where;
            return r.answer;
        }
    }
    return {};
}

void log(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.log.push_back(line);
}

} // namespace PlatAutoAnswers
