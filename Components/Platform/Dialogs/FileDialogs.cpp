/*
 * Answers the open and save dialogs from stored rules, from the chooser on an X11 display, or with
 * Cancel. Both entry points lead to runDialog, which checks the caller's structure, asks findRule
 * for an answer and turns to PlatFileChooser::run when there is none. A rule's answer is made into
 * a full path and checked against the caller's flags, while the chooser's goes straight to
 * fillAnswer, which writes the caller's buffers. The rules and the log share one object, and the
 * error code is kept per thread.
 */
#include "Components/Platform/Dialogs/FileDialogs.h"

#include "Components/Platform/Dialogs/AutoAnswerRulesPrivate.h"
#include "Components/Platform/Dialogs/FileChooserPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace PlatFileChooser {

bool isDirectory(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one; a failed stat gives false.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders count as well as files. False means only that stat failed, which also happens for a link
// whose target is gone.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// "/home/me/a.png" gives "/home/me" and "/a.png" gives "/". The root needs its own case, since
// cutting at slash 0 would leave an empty string.
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace PlatFileChooser

namespace {

using PlatFileChooser::exists;
using PlatFileChooser::isDirectory;
using PlatFileChooser::parentOf;

using PlatAutoAnswers::AutoAnswerRules;
using PlatAutoAnswers::lower;

// Set to 0 as runDialog starts and written on some failures, so a FALSE that leaves it at 0 reads
// as Cancel.
thread_local DWORD tExtendedError = 0;

// Only the file dialogs' kinds are checked here; other lines are the rules of
// other automatic answers. The answer keeps its case: paths are
// case-sensitive.
std::string checkFileDialogLine(const std::vector<std::string>& words, const std::string& where,
                                std::vector<AutoAnswerRules::Rule>* fileDialogRules) {
    std::string kind = lower(words[0]);
    // An empty string means no complaint, so a line of another kind is passed over without an
    // error and adds no rule here.
    if (kind != "openfile" && kind != "savefile" && kind != "overwrite")
        return {};
    if (words.size() != 3)
        return "expected <kind> <pattern> <answer>";
    if (kind == "overwrite" && lower(words[2]) != "yes" && lower(words[2]) != "no")
        return "overwrite answers are yes or no";
    // findRule returns an empty string for "no match", so an empty answer could not be told from a
    // missing rule. A bare "readonly:" would leave no path once its prefix is cut.
    if (words[2].empty() || words[2] == "readonly:")
        return "empty answer";
    fileDialogRules->push_back({kind, lower(words[1]), words[2], where});
    return {};
}

AutoAnswerRules& fileDialogRules() {
    static auto* r = // outlives every static that runs a dialog
        new AutoAnswerRules("file-dialog rules", "unterminated quoted word", checkFileDialogLine);
    return *r;
}

// The answer of the first matching rule of a kind; empty when none.
std::string findRule(const std::string& kind, const std::string& subject, std::string* where) {
    AutoAnswerRules::Rule match;
    if (!fileDialogRules().find(kind, subject, &match))
        return {};
    *where = match.where;
    return match.answer;
}

// The user's own answers in the chooser are kept in the log but not
// written on the console, which stays the painter's.
void logLine(const std::string& line, bool echo = true) {
    fileDialogRules().log(line, echo);
}

// Gives the caller the chosen path: in lpstrFile when it fits, with the
// offsets of its name and extension, its name in lpstrFileTitle, and the
// read-only choice.
BOOL fillAnswer(OPENFILENAMEW* ofn, bool open, bool readOnly, const std::string& path,
                const std::string& head, const std::string& rule) {
    const size_t nameAt = path.find_last_of('/') + 1;
    std::u16string wide = platToUtf16(path);
    // nMaxFile counts the terminator: "/a/b.png" is 8 units and needs 9.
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
    // Counted in UTF-16 units from the end, because nameAt is a byte index into UTF-8 and differs
    // once a folder name has non-ASCII letters.
    size_t nameOffset = wide.size() - wideName.size();
    size_t dot = wideName.find_last_of(u'.');
    ofn->nFileOffset = static_cast<WORD>(nameOffset);
    // For "/home/me/a.png" the name starts at 9 and the extension at 11, just past the dot.
    // Without a dot the offset is that of the terminator.
    ofn->nFileExtension =
        static_cast<WORD>(dot == std::u16string::npos ? wide.size() : nameOffset + dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // A long name is cut to fit, unlike the path: with nMaxFileTitle 4, "a.png" becomes "a.p".
        // The test for a size above 0 keeps the subtraction from wrapping.
        size_t n = std::min<size_t>(wideName.size(), ofn->nMaxFileTitle - 1);
        wideName.copy(ofn->lpstrFileTitle, n);
        ofn->lpstrFileTitle[n] = 0;
    }
    if (open && readOnly)
        ofn->Flags |= OFN_READONLY;
    else
        ofn->Flags &= ~OFN_READONLY;
    // The rule text also decides the echo, so this literal must stay equal to the one runDialog
    // passes for the chooser.
    logLine(head + "chose " + path + (open && readOnly ? " read-only" : "") + rule,
            rule != " (chooser)");
    return TRUE;
}

// Runs one dialog. False with tExtendedError 0 is Cancel.
BOOL runDialog(OPENFILENAMEW* ofn, bool open) {
    tExtendedError = 0;
    const char* what = open ? "open" : "save";
    if (!ofn)
        return FALSE;
    // Two sizes are accepted: the whole structure, and the shorter one that ends before
    // pvReserved. Fields from pvReserved on must not be read without checking which one was given.
    if (ofn->lStructSize != sizeof(OPENFILENAMEW) &&
        ofn->lStructSize != offsetof(OPENFILENAMEW, pvReserved)) {
        tExtendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // fillAnswer writes the first unit even when the path does not fit, so there must be room for
    // at least one.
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
        // Even positions are names and odd ones patterns: "Images", "*.png", "All", "*" is logged
        // as "Images | All".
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
    // Rules are asked before the chooser, so a matching rule answers without a window even on a
    // display.
    std::string answer = findRule(open ? "openfile" : "savefile", title, &where);
    if (answer.empty() && std::strcmp(platWindowBackendName(), "x11") == 0) {
        // On a display the user answers, unless a rule did.
        std::string chosen;
        DWORD filterIndex = 0;
        switch (PlatFileChooser::run(*ofn, open, title, &chosen, &filterIndex)) {
        case PlatFileChooser::Outcome::Chosen:
            // An index of 0 means no filter was in use, and the caller's own index is then kept.
            if (filterIndex)
                ofn->nFilterIndex = filterIndex;
            return fillAnswer(ofn, open, false, chosen, head, " (chooser)");
        case PlatFileChooser::Outcome::Cancelled:
            logLine(head + "cancelled (chooser)", false);
            return FALSE;
        // Leaves the switch with answer still empty, so the default Cancel below applies.
        case PlatFileChooser::Outcome::Unavailable:
            break;
        }
    }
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
    // With the initial folder "/home/me", "a.png" becomes "/home/me/a.png"; a base already ending
    // in "/" gets no second one.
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
    // A path ending in "/" has no name: for "/tmp/" both nameAt and the size are 5.
    if (nameAt >= path.size()) {
        logLine(head + "refused " + path + ": no file name (rule at " + where + ")");
        tExtendedError = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    // Done before the checks below, so they see the final name. The search starts at the name, so
    // the dot in "/a.b/pic" does not count as an extension.
    if (!open && ofn->lpstrDefExt && *ofn->lpstrDefExt &&
        path.find('.', nameAt) == std::string::npos)
        path += "." + platToUtf8(ofn->lpstrDefExt);

    const std::string rule = " (rule at " + where + ")";
    // The refusals from here to the overwrite check leave tExtendedError at 0, so the caller sees
    // a plain Cancel and the reason is only in the log.
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !isDirectory(parentOf(path))) {
        logLine(head + "refused " + path + ": the folder does not exist" + rule);
        return FALSE;
    }
    if (open && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
        logLine(head + "refused " + path + ": the file does not exist" + rule);
        return FALSE;
    }
    // The pattern of an overwrite rule is matched against the full path, extension included, not
    // against the dialog's title.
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

    return fillAnswer(ofn, open, readOnly, path, head, rule);
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
    return runDialog(ofn, true);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) {
    return runDialog(ofn, false);
}

// Reading does not reset the value; it stays until this thread runs its next dialog.
DWORD CommDlgExtendedError() {
    return tExtendedError;
}

bool platSetFileDialogRules(const char* path) {
    return fileDialogRules().loadFile(path);
}

bool platSetFileDialogRulesText(const std::string& text, std::vector<std::string>* errors) {
    return fileDialogRules().loadText(text, errors);
}

std::vector<std::string> platFileDialogLog() {
    return fileDialogRules().logLines();
}

void platClearFileDialogLog() {
    fileDialogRules().clearLog();
}
