#include "Components/Platform/Dialogs/FileDialogs.h"

#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using PlatAutoAnswers::globMatch;
using PlatAutoAnswers::lower;
using PlatAutoAnswers::readRulesFile;
using PlatAutoAnswers::splitWords;

struct Rule {
    std::string kind; ///< openfile, savefile, overwrite
    std::string pattern;
    std::string answer; ///< case kept: paths are case-sensitive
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

thread_local DWORD tExtendedError = 0;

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
        if (!splitWords(line, &words)) {
            problem = "unterminated quoted word";
        } else if (words.empty()) {
            continue;
        } else {
            std::string kind = lower(words[0]);
            if (kind != "openfile" && kind != "savefile" && kind != "overwrite")
                continue; // a rule of other automatic answers
            if (words.size() != 3)
                problem = "expected <kind> <pattern> <answer>";
            else if (kind == "overwrite" && lower(words[2]) != "yes" && lower(words[2]) != "no")
                problem = "overwrite answers are yes or no";
            else if (words[2].empty() || words[2] == "readonly:")
                problem = "empty answer";
            else
                rules->push_back({kind, lower(words[1]), words[2], where});
        }
        if (!problem.empty()) {
            ok = false;
            if (errors)
                errors->push_back(where + ": " + problem);
        }
    }
    return ok;
}

void report(const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        std::fprintf(stderr, "file-dialog rules: %s (line skipped)\n", e.c_str());
}

bool loadFileLocked(State& s, const char* path) {
    s.loaded = true;
    s.rules.clear();
    if (!path)
        return true;
    std::string text;
    if (!readRulesFile(path, &text)) {
        std::fprintf(stderr, "file-dialog rules: cannot read %s; no rules in force\n", path);
        return false;
    }
    std::vector<std::string> errors;
    bool ok = parseRules(text, path, &s.rules, &errors);
    report(errors);
    return ok;
}

// The answer of the first matching rule of a kind; empty when none.
std::string findRule(const std::string& kind, const std::string& subject, std::string* where) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) {
        const char* path = std::getenv("PLAT_AUTO_ANSWERS");
        loadFileLocked(s, path && *path ? path : nullptr);
    }
    std::string key = lower(subject);
    for (const Rule& r : s.rules)
        if (r.kind == kind && globMatch(r.pattern.c_str(), key.c_str())) {
            *where = r.where;
            return r.answer;
        }
    return {};
}

void logLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.log.push_back(line);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Runs one dialog. False with tExtendedError 0 is Cancel.
BOOL runDialog(OPENFILENAMEW* ofn, bool open) {
    tExtendedError = 0;
    const char* what = open ? "open" : "save";
    if (!ofn)
        return FALSE;
    if (ofn->lStructSize != sizeof(OPENFILENAMEW) &&
        ofn->lStructSize != offsetof(OPENFILENAMEW, pvReserved)) {
        tExtendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        tExtendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    std::string title = ofn->lpstrTitle && *ofn->lpstrTitle ? platToUtf8(ofn->lpstrTitle)
                                                            : (open ? "Open" : "Save As");
    std::string head = std::string(what) + " file dialog \"" + title + "\"";
    if (ofn->lpstrFilter && *ofn->lpstrFilter) {
        // The choices the user would see, and the one shown first.
        std::string names;
        int count = 0;
        for (LPCWSTR p = ofn->lpstrFilter; *p; ++count) {
            size_t n = platStrLen16(p);
            if (count % 2 == 0)
                names += (names.empty() ? "" : " | ") + platToUtf8(std::u16string_view(p, n));
            p += n + 1;
        }
        head += " (filters: " + names + "; index " + std::to_string(ofn->nFilterIndex) + ")";
    }
    head += ": ";

    std::string where;
    std::string answer = findRule(open ? "openfile" : "savefile", title, &where);
    if (answer.empty()) {
        logLine(head + "cancelled (default answer)");
        return FALSE;
    }
    if (lower(answer) == "cancel") {
        logLine(head + "cancelled (rule at " + where + ")");
        return FALSE;
    }
    bool readOnly = false;
    if (answer.rfind("readonly:", 0) == 0) {
        readOnly = true;
        answer = answer.substr(9);
    }
    std::string path = answer;
    if (path[0] != '/') {
        std::string base;
        if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
            base = platToUtf8(ofn->lpstrInitialDir);
        } else {
            char cwd[4096];
            base = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
        }
        path = base + (base.empty() || base.back() != '/' ? "/" : "") + path;
    }
    size_t nameAt = path.find_last_of('/') + 1;
    if (nameAt >= path.size()) {
        logLine(head + "refused " + path + ": no file name (rule at " + where + ")");
        tExtendedError = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    if (!open && ofn->lpstrDefExt && *ofn->lpstrDefExt &&
        path.find('.', nameAt) == std::string::npos)
        path += "." + platToUtf8(ofn->lpstrDefExt);

    const std::string rule = " (rule at " + where + ")";
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !isDirectory(parentOf(path))) {
        logLine(head + "refused " + path + ": the folder does not exist" + rule);
        return FALSE;
    }
    if (open && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
        logLine(head + "refused " + path + ": the file does not exist" + rule);
        return FALSE;
    }
    if (!open && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
        std::string confirmWhere;
        std::string confirm = lower(findRule("overwrite", path, &confirmWhere));
        if (confirm != "yes") {
            logLine(head + "refused " + path + ": replacing it was not confirmed (" +
                    (confirm.empty() ? "default answer no" : "rule at " + confirmWhere) + ")" +
                    rule);
            return FALSE;
        }
        logLine(head + "replacing " + path + " confirmed (rule at " + confirmWhere + ")");
    }

    std::u16string wide = platToUtf16(path);
    if (wide.size() + 1 > ofn->nMaxFile) {
        // The units needed go in the first unit, as callers expect.
        ofn->lpstrFile[0] = static_cast<WCHAR>(wide.size() + 1 > 0xFFFF ? 0xFFFF : wide.size() + 1);
        tExtendedError = FNERR_BUFFERTOOSMALL;
        logLine(head + "refused " + path + ": longer than the caller's buffer" + rule);
        return FALSE;
    }
    wide.copy(ofn->lpstrFile, wide.size());
    ofn->lpstrFile[wide.size()] = 0;
    std::u16string wideName = platToUtf16(path.substr(nameAt));
    size_t nameOffset = wide.size() - wideName.size();
    size_t dot = wideName.find_last_of(u'.');
    ofn->nFileOffset = static_cast<WORD>(nameOffset);
    ofn->nFileExtension =
        static_cast<WORD>(dot == std::u16string::npos ? wide.size() : nameOffset + dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        size_t n = std::min<size_t>(wideName.size(), ofn->nMaxFileTitle - 1);
        wideName.copy(ofn->lpstrFileTitle, n);
        ofn->lpstrFileTitle[n] = 0;
    }
    if (open && readOnly)
        ofn->Flags |= OFN_READONLY;
    else
        ofn->Flags &= ~OFN_READONLY;
    logLine(head + "chose " + path + (open && readOnly ? " read-only" : "") + rule);
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
    return runDialog(ofn, true);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) {
    return runDialog(ofn, false);
}

DWORD CommDlgExtendedError() {
    return tExtendedError;
}

bool platSetFileDialogRules(const char* path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return loadFileLocked(s, path);
}

bool platSetFileDialogRulesText(const std::string& text, std::vector<std::string>* errors) {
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

std::vector<std::string> platFileDialogLog() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.log;
}

void platClearFileDialogLog() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.log.clear();
}
