/*
 * Builds one binary resource pack from a manifest and the files it names. compilePack has
 * compileManifest walk the manifest line by line; dialog, menu and accelerator sources are split
 * into tokens, parsed into template structures and turned into bytes, while other files are taken
 * as bytes. The results gather in one PackWriter, which refuses duplicates and writes the pack
 * once the whole manifest has compiled. Parsers share one error style: they answer false and leave
 * a message with file and line in the caller's string.
 */
#include "Components/Platform/Resources/ResourceCompiler.h"

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Resources/ResourcePackFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <glob.h>
#include <sys/stat.h>
#include <unordered_map>

namespace PlatResourceCompiler {

namespace {

using PlatTemplates::Accelerator;
using PlatTemplates::Dialog;
using PlatTemplates::DialogControl;
using PlatTemplates::MenuItem;

// ---------------------------------------------------------------------------
// Text helpers

std::string lowerAscii(std::string s) {
    // Changes A to Z and nothing else, whatever the locale, so the bytes of a multi-byte UTF-8
    // character pass through as they are. Keywords, options and pack names are compared in this
    // form.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Counterpart of lowerAscii for the tables of style and key names, whose entries are spelled in
// capitals. "ws_child" is thus found as "WS_CHILD".
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Replaces what the vector held with the file's bytes. On a read error the vector may keep the
// part read so far, so its content counts when true is answered and not otherwise.
bool readFile(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    // The stream's error mark has to be asked for before the stream is closed. A zero from fread
    // alone does not tell the end of the file from a failed read.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool readTextFile(const std::string& path, std::string* out) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes))
        return false;
    // The test gives 0 or 1, so either nothing or the three bytes of a UTF-8 byte order mark are
    // skipped. Left in place, the mark would stick to the first word and that keyword would not be
    // recognised.
    size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    out->assign(bytes.begin() + static_cast<long>(skip * 3), bytes.end());
    return true;
}

// "a/b.txt" gives "a" and a bare "b.txt" gives ".". For "/b.txt" the slash is at 0 and one
// character is kept, giving "/" in place of an empty string.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An absolute path in a manifest is used as written; a relative one is taken from the given
// folder, not from the process's working directory.
std::string joinPath(const std::string& dir, const std::string& rel) {
    if (!rel.empty() && rel[0] == '/')
        return rel;
    return dir + "/" + rel;
}

// stat follows symbolic links, so a link to a regular file counts as one, while folders and
// dangling links do not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---------------------------------------------------------------------------
// Line tokens: words, quoted texts (with \" \\ \n \t \r escapes) and "|".
// "#" outside quotes ends the line.

struct Token {
    std::string text;
    // Tells quoted text from a bare word with the same characters. Parsers need it because a
    // quoted "|" is not a separator, a quoted "10" is not a number and a quoted "end" is not a
    // keyword.
    bool quoted = false;
};

// Splits one line, without its newline, into tokens. An empty or comment-only line succeeds with
// no tokens, which callers skip. A line that fails leaves in the vector the tokens found before
// the bad one.
bool tokenize(const std::string& line, std::vector<Token>* out, std::string* why) {
    out->clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        // Commas count as blanks, so "10, 20" and "10 20" give the same tokens and a missing value
        // between two commas goes unnoticed here. The carriage return is here for files with CRLF
        // line ends, as splitLines cuts at the newline alone.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '|') {
            out->push_back({"|", false});
            ++i;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // An escape takes two characters at once, so an escaped quote does not close the
                // text. A backslash that is the line's last character has no partner and is kept
                // as text; the quote is then still open and the line fails below.
                if (d == '\\' && i < n) {
                    char e = line[i++];
                    switch (e) {
                    case 'n':
                        t.text += '\n';
                        break;
                    case 't':
                        t.text += '\t';
                        break;
                    case 'r':
                        t.text += '\r';
                        break;
                    default:
                        t.text += e;
                        break;
                    }
                } else {
                    t.text += d;
                }
            }
            if (!closed) {
                *why = "unterminated quoted text";
                return false;
            }
            out->push_back(std::move(t));
        } else {
            Token t;
            // A word also ends at a bar, a quote or a hash, with no blank needed:
            // WS_POPUP|WS_CAPTION gives three tokens. A file name with a blank, comma or hash
            // therefore has to be quoted. The first character has passed the tests above, so the
            // word takes at least one and the outer loop moves on.
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != ',' && line[i] != '|' && line[i] != '"' && line[i] != '#')
                t.text += line[i++];
            out->push_back(std::move(t));
        }
    }
    return true;
}

// Empty lines are kept, so that index plus one is the line number shown in messages. Text ending
// in a newline yields one more empty line, and empty text yields a single empty one.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

// The prefix of a message, such as "menu.txt:12: ". The line counts from 1, so callers pass their
// index plus one.
std::string at(const std::string& where, size_t line) {
    return where + ":" + std::to_string(line) + ": ";
}

// Reads an optional sign, then decimal digits or hexadecimal ones after 0x. The whole string must
// be used up, and the size without its sign may reach 0xFFFFFFFF. "-0x10" gives -16, and "010"
// gives 10, as a leading zero does not mean octal. On failure the output is left alone.
bool parseInteger(const std::string& s, int64_t* out) {
    if (s.empty())
        return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        i = 1;
    }
    int base = 10;
    if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches a sign with nothing behind it, which would otherwise pass as zero.
    if (i >= s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        int d = platHexDigitValue(static_cast<unsigned char>(s[i]));
        // The digit lookup knows hexadecimal digits in both bases, so the comparison with the base
        // is what refuses "1a" as a decimal number.
        if (d < 0 || d >= base)
            return false;
        v = v * base + d;
        // Checked after each digit, so the value stays far inside 64 bits however long the text
        // is: at most 0xFFFFFFFF * 16 + 15 before the next check.
        if (v > 0xFFFFFFFFll)
            return false;
    }
    *out = negative ? -v : v;
    return true;
}

// Takes signed values, so 0xFFFF (65535) is refused and -1 has to be written as such. Quoted
// tokens are refused even when they hold digits.
bool parseInt16(const Token& t, int16_t* out) {
    int64_t v;
    if (t.quoted || !parseInteger(t.text, &v) || v < -32768 || v > 32767)
        return false;
    *out = static_cast<int16_t>(v);
    return true;
}

// ---------------------------------------------------------------------------
// Style names with their customary values.

const std::unordered_map<std::string, uint32_t>& styleNames() {
    // Built once, on the first call, and shared afterwards. Names for different control classes
    // reuse the same low bits, and nothing checks that a style suits its class: 0x0001 is
    // BS_DEFPUSHBUTTON, ES_CENTER or LBS_NOTIFY. Some names are values and not single bits, so
    // BS_DEFPUSHBUTTON | BS_CHECKBOX (1 | 2) equals BS_AUTOCHECKBOX (3). Keys are in capitals, as
    // the lookup converts the word first.
    static const std::unordered_map<std::string, uint32_t> names = {
        // Window styles.
        {"WS_OVERLAPPED", 0x00000000},
        {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},
        {"WS_VISIBLE", 0x10000000},
        {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},
        {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},
        {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        // Extended window styles.
        {"WS_EX_DLGMODALFRAME", 0x00000001},
        {"WS_EX_NOPARENTNOTIFY", 0x00000004},
        {"WS_EX_TOPMOST", 0x00000008},
        {"WS_EX_ACCEPTFILES", 0x00000010},
        {"WS_EX_TRANSPARENT", 0x00000020},
        {"WS_EX_TOOLWINDOW", 0x00000080},
        {"WS_EX_WINDOWEDGE", 0x00000100},
        {"WS_EX_CLIENTEDGE", 0x00000200},
        {"WS_EX_CONTEXTHELP", 0x00000400},
        {"WS_EX_CONTROLPARENT", 0x00010000},
        {"WS_EX_STATICEDGE", 0x00020000},
        {"WS_EX_APPWINDOW", 0x00040000},
        {"WS_EX_LAYERED", 0x00080000},
        // Dialog styles.
        {"DS_ABSALIGN", 0x0001},
        {"DS_SYSMODAL", 0x0002},
        {"DS_3DLOOK", 0x0004},
        {"DS_FIXEDSYS", 0x0008},
        {"DS_NOFAILCREATE", 0x0010},
        {"DS_LOCALEDIT", 0x0020},
        {"DS_SETFONT", 0x0040},
        {"DS_MODALFRAME", 0x0080},
        {"DS_NOIDLEMSG", 0x0100},
        {"DS_SETFOREGROUND", 0x0200},
        {"DS_CONTROL", 0x0400},
        {"DS_CENTER", 0x0800},
        {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000},
        {"DS_SHELLFONT", 0x0048},
        // Buttons.
        {"BS_PUSHBUTTON", 0x0000},
        {"BS_DEFPUSHBUTTON", 0x0001},
        {"BS_CHECKBOX", 0x0002},
        {"BS_AUTOCHECKBOX", 0x0003},
        {"BS_RADIOBUTTON", 0x0004},
        {"BS_3STATE", 0x0005},
        {"BS_AUTO3STATE", 0x0006},
        {"BS_GROUPBOX", 0x0007},
        {"BS_USERBUTTON", 0x0008},
        {"BS_AUTORADIOBUTTON", 0x0009},
        {"BS_OWNERDRAW", 0x000B},
        {"BS_LEFTTEXT", 0x0020},
        {"BS_ICON", 0x0040},
        {"BS_BITMAP", 0x0080},
        {"BS_LEFT", 0x0100},
        {"BS_RIGHT", 0x0200},
        {"BS_CENTER", 0x0300},
        {"BS_TOP", 0x0400},
        {"BS_BOTTOM", 0x0800},
        {"BS_VCENTER", 0x0C00},
        {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000},
        {"BS_NOTIFY", 0x4000},
        {"BS_FLAT", 0x8000},
        // Edit controls.
        {"ES_LEFT", 0x0000},
        {"ES_CENTER", 0x0001},
        {"ES_RIGHT", 0x0002},
        {"ES_MULTILINE", 0x0004},
        {"ES_UPPERCASE", 0x0008},
        {"ES_LOWERCASE", 0x0010},
        {"ES_PASSWORD", 0x0020},
        {"ES_AUTOVSCROLL", 0x0040},
        {"ES_AUTOHSCROLL", 0x0080},
        {"ES_NOHIDESEL", 0x0100},
        {"ES_OEMCONVERT", 0x0400},
        {"ES_READONLY", 0x0800},
        {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        // Static controls.
        {"SS_LEFT", 0x0000},
        {"SS_CENTER", 0x0001},
        {"SS_RIGHT", 0x0002},
        {"SS_ICON", 0x0003},
        {"SS_BLACKRECT", 0x0004},
        {"SS_GRAYRECT", 0x0005},
        {"SS_WHITERECT", 0x0006},
        {"SS_BLACKFRAME", 0x0007},
        {"SS_GRAYFRAME", 0x0008},
        {"SS_WHITEFRAME", 0x0009},
        {"SS_SIMPLE", 0x000B},
        {"SS_LEFTNOWORDWRAP", 0x000C},
        {"SS_OWNERDRAW", 0x000D},
        {"SS_BITMAP", 0x000E},
        {"SS_ETCHEDHORZ", 0x0010},
        {"SS_ETCHEDVERT", 0x0011},
        {"SS_ETCHEDFRAME", 0x0012},
        {"SS_NOPREFIX", 0x0080},
        {"SS_NOTIFY", 0x0100},
        {"SS_CENTERIMAGE", 0x0200},
        {"SS_SUNKEN", 0x1000},
        // Combo boxes.
        {"CBS_SIMPLE", 0x0001},
        {"CBS_DROPDOWN", 0x0002},
        {"CBS_DROPDOWNLIST", 0x0003},
        {"CBS_OWNERDRAWFIXED", 0x0010},
        {"CBS_AUTOHSCROLL", 0x0040},
        {"CBS_SORT", 0x0100},
        {"CBS_HASSTRINGS", 0x0200},
        {"CBS_NOINTEGRALHEIGHT", 0x0400},
        // List boxes.
        {"LBS_NOTIFY", 0x0001},
        {"LBS_SORT", 0x0002},
        {"LBS_MULTIPLESEL", 0x0008},
        {"LBS_OWNERDRAWFIXED", 0x0010},
        {"LBS_HASSTRINGS", 0x0040},
        {"LBS_NOINTEGRALHEIGHT", 0x0100},
        {"LBS_EXTENDEDSEL", 0x0800},
        {"LBS_STANDARD", 0x00A00003},
        // Track bars.
        {"TBS_HORZ", 0x0000},
        {"TBS_BOTTOM", 0x0000},
        {"TBS_RIGHT", 0x0000},
        {"TBS_AUTOTICKS", 0x0001},
        {"TBS_VERT", 0x0002},
        {"TBS_TOP", 0x0004},
        {"TBS_LEFT", 0x0004},
        {"TBS_BOTH", 0x0008},
        {"TBS_NOTICKS", 0x0010},
        {"TBS_ENABLESELRANGE", 0x0020},
        {"TBS_FIXEDLENGTH", 0x0040},
        {"TBS_NOTHUMB", 0x0080},
        {"TBS_TOOLTIPS", 0x0100},
        // Up-down controls.
        {"UDS_WRAP", 0x0001},
        {"UDS_SETBUDDYINT", 0x0002},
        {"UDS_ALIGNRIGHT", 0x0004},
        {"UDS_ALIGNLEFT", 0x0008},
        {"UDS_AUTOBUDDY", 0x0010},
        {"UDS_ARROWKEYS", 0x0020},
        {"UDS_HORZ", 0x0040},
        {"UDS_NOTHOUSANDS", 0x0080},
        // Progress bars.
        {"PBS_SMOOTH", 0x0001},
        {"PBS_VERTICAL", 0x0004},
    };
    return names;
}

// Reads "a | b | not c" from the tokens starting at i; stops at a token
// that cannot start a term (such as "exstyle").
bool parseFlags(const std::vector<Token>& tokens, size_t& i, uint32_t* value, std::string* why) {
    // Terms and bars must alternate, and this flag tells which is due. It starts true, so an empty
    // list is an error, as is a list that ends in a bar.
    bool expectTerm = true;
    while (i < tokens.size()) {
        const Token& t = tokens[i];
        if (!expectTerm) {
            // A token after a complete term that is not a bar ends the list without an error. The
            // index is left on it, and the caller decides whether it belongs there.
            if (t.quoted || t.text != "|")
                break;
            expectTerm = true;
            ++i;
            continue;
        }
        bool negate = false;
        if (!t.quoted && lowerAscii(t.text) == "not") {
            negate = true;
            // Steps from "not" to the style it applies to, after making sure there is one, since
            // the next line indexes the token without a check.
            if (++i >= tokens.size()) {
                *why = "\"not\" without a style";
                return false;
            }
        }
        const Token& term = tokens[i];
        if (term.quoted) {
            *why = "a style cannot be quoted";
            return false;
        }
        int64_t number;
        uint32_t bits;
        // Numbers are tried before names, so bits without a name in the table can be written
        // directly. A negative number wraps to 32 bits: -1 sets all of them.
        if (parseInteger(term.text, &number)) {
            bits = static_cast<uint32_t>(number);
        } else {
            auto it = styleNames().find(upperAscii(term.text));
            if (it == styleNames().end()) {
                *why = "unknown style " + term.text;
                return false;
            }
            bits = it->second;
        }
        // Terms act from left to right on the bits the caller passed in, so "not" can take away a
        // default. A control starts with 0x50000000, and "not WS_VISIBLE" leaves 0x40000000.
        if (negate)
            *value &= ~bits;
        else
            *value |= bits;
        expectTerm = false;
        ++i;
    }
    if (expectTerm) {
        *why = "a style is missing after \"|\"";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Virtual keys with their customary values.

bool virtualKey(const std::string& nameIn, uint16_t* key) {
    // Named keys, without the VK_ prefix. Letters, digits, function keys and the number pad are
    // worked out below, as their codes run in sequence.
    static const std::unordered_map<std::string, uint16_t> keys = {
        {"BACK", 0x08},      {"TAB", 0x09},       {"RETURN", 0x0D},     {"SHIFT", 0x10},
        {"CONTROL", 0x11},   {"MENU", 0x12},      {"PAUSE", 0x13},      {"ESCAPE", 0x1B},
        {"SPACE", 0x20},     {"PRIOR", 0x21},     {"NEXT", 0x22},       {"END", 0x23},
        {"HOME", 0x24},      {"LEFT", 0x25},      {"UP", 0x26},         {"RIGHT", 0x27},
        {"DOWN", 0x28},      {"INSERT", 0x2D},    {"DELETE", 0x2E},     {"HELP", 0x2F},
        {"MULTIPLY", 0x6A},  {"ADD", 0x6B},       {"SEPARATOR", 0x6C},  {"SUBTRACT", 0x6D},
        {"DECIMAL", 0x6E},   {"DIVIDE", 0x6F},    {"OEM_1", 0xBA},      {"OEM_PLUS", 0xBB},
        {"OEM_COMMA", 0xBC}, {"OEM_MINUS", 0xBD}, {"OEM_PERIOD", 0xBE}, {"OEM_2", 0xBF},
        {"OEM_3", 0xC0},     {"OEM_4", 0xDB},     {"OEM_5", 0xDC},      {"OEM_6", 0xDD},
        {"OEM_7", 0xDE},
    };
    // Case and the VK_ prefix are optional, so "vk_return", "Return" and "RETURN" all look up
    // "RETURN".
    std::string name = upperAscii(nameIn);
    if (name.rfind("VK_", 0) == 0)
        name = name.substr(3);
    auto it = keys.find(name);
    if (it != keys.end()) {
        *key = it->second;
        return true;
    }
    // The code of a letter or digit key is the ASCII code of its capital form: "a" gives 0x41. "F"
    // by itself ends here as the letter, as the function keys below need a second character.
    if (name.size() == 1 &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
        *key = static_cast<uint16_t>(name[0]);
        return true;
    }
    int64_t n;
    // F1 to F24 follow each other from 0x70, so F5 is 0x70 + 5 - 1 = 0x74 and F24 is 0x87. F0 and
    // F25 are outside the range and unknown.
    if (name.size() >= 2 && name[0] == 'F' && parseInteger(name.substr(1), &n) && n >= 1 &&
        n <= 24) {
        *key = static_cast<uint16_t>(0x70 + n - 1);
        return true;
    }
    // The length test allows one digit after the six letters, so NUMPAD7 gives 0x67 while NUMPAD
    // and NUMPAD10 are refused.
    if (name.rfind("NUMPAD", 0) == 0 && name.size() == 7 && name[6] >= '0' && name[6] <= '9') {
        *key = static_cast<uint16_t>(0x60 + (name[6] - '0'));
        return true;
    }
    return false;
}

std::u16string utf16(const std::string& s) {
    return platToUtf16(s);
}

// Adds the option's bit to the flags already there, so several options on a line combine and a
// repeated one changes nothing. An unknown word leaves the flags alone and the caller reports it.
bool menuOption(const std::string& word, uint16_t* flags) {
    static const std::unordered_map<std::string, uint16_t> options = {
        {"grayed", PlatTemplates::MF_GRAYED},
        {"disabled", PlatTemplates::MF_DISABLED},
        {"checked", PlatTemplates::MF_CHECKED},
        {"menubreak", PlatTemplates::MF_MENUBREAK},
        {"menubarbreak", PlatTemplates::MF_MENUBARBREAK},
        {"help", PlatTemplates::MF_HELP},
    };
    auto it = options.find(lowerAscii(word));
    if (it == options.end())
        return false;
    *flags |= it->second;
    return true;
}

// ---------------------------------------------------------------------------
// Manifest helpers

// Files named by a manifest argument: the glob's matches in name order, or
// the one plain path (which must exist).
bool expand(const std::string& dir, const std::string& pattern, std::vector<std::string>* files,
            std::string* why) {
    // The list is replaced, not extended, as the manifest loop reuses one vector for its lines.
    files->clear();
    std::string full = joinPath(dir, pattern);
    // Without a wildcard the file must exist, so a misspelt name is an error. A pattern that
    // matches nothing succeeds with an empty list.
    if (pattern.find_first_of("*?[") == std::string::npos) {
        if (!isRegularFile(full)) {
            *why = "no file " + pattern;
            return false;
        }
        files->push_back(full);
        return true;
    }
    glob_t g;
    // Zeroed first because globfree below also runs when glob has failed.
    std::memset(&g, 0, sizeof g);
    int rc = ::glob(full.c_str(), 0, nullptr, &g);
    if (rc == 0) {
        for (size_t k = 0; k < g.gl_pathc; ++k)
            if (isRegularFile(g.gl_pathv[k]))
                files->push_back(g.gl_pathv[k]);
    }
    globfree(&g);
    if (rc != 0 && rc != GLOB_NOMATCH) {
        *why = "cannot list " + pattern;
        return false;
    }
    return true;
}

// Shortens a path for messages. A path outside the folder, such as an absolute one from the
// manifest, is shown whole.
std::string relativeTo(const std::string& dir, const std::string& path) {
    if (path.rfind(dir + "/", 0) == 0)
        return path.substr(dir.size() + 1);
    return path;
}

} // namespace

// Text made of digits alone and not above 65535 becomes a numeric id; anything else stays a name.
// "101" and "0101" both give id 101, while "65536", "-1", "0x10" and the empty string are names.
Name nameFrom(const std::string& text) {
    Name n;
    int64_t v;
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (digits && parseInteger(text, &v) && v <= 0xFFFF) {
        n.isId = true;
        n.id = static_cast<uint32_t>(v);
    } else {
        n.text = text;
    }
    return n;
}

// ---------------------------------------------------------------------------
// PackWriter

bool PackWriter::add(const Name& type, const Name& name, std::vector<uint8_t> data,
                     std::string* error) {
    // The mark in front keeps an id apart from a name with the same digits: id 5 gives "#5" and
    // the text "5" gives "$5". Names are lowered, so "Logo.png" and "LOGO.PNG" clash here, in line
    // with write, which stores them in lower case.
    auto keyOf = [](const Name& n) {
        std::string key(1, n.isId ? '#' : '$');
        key.append(n.isId ? std::to_string(n.id) : lowerAscii(n.text));
        return key;
    };
    // The control character between the halves marks where the type ends, so that type "ab" with
    // name "c" differs from type "a" with name "bc". Dialog 101 gets "#5", the separator and
    // "#101".
    std::string key = keyOf(type) + '\x1f' + keyOf(name);
    // A duplicate leaves the writer as it was, with the first definition in place.
    if (keys_.count(key)) {
        *error = "the resource " + (name.isId ? std::to_string(name.id) : name.text) + " of type " +
                 (type.isId ? std::to_string(type.id) : type.text) + " is defined twice";
        return false;
    }
    keys_[key] = entries_.size();
    entries_.push_back({type, name, std::move(data)});
    return true;
}

// Lays the pack out in memory as header, entry table, names and data, then writes it in one go.
// Entries keep the order in which they were added. The writer is not changed.
bool PackWriter::write(const std::string& path, std::string* error) const {
    using namespace PlatResourcePack;
    std::string names;
    std::vector<PackEntry> table;
    // Gives the position of a name inside the names block, counted from the block's start, and
    // appends the name with a closing zero byte. Ids take no space there. Equal names are not
    // shared, so a type used by ten entries is stored ten times.
    auto nameOffset = [&names](const Name& n) -> uint32_t {
        if (n.isId)
            return kNoName;
        uint32_t offset = static_cast<uint32_t>(names.size());
        names += lowerAscii(n.text);
        names += '\0';
        return offset;
    };
    for (const Entry& e : entries_) {
        PackEntry p{};
        // A numeric id is stored with kNoName beside it, and a name is stored with id 0. Since 0
        // is also a possible id, for example of a dialog, it is kNoName that tells the two cases
        // apart.
        p.typeId = e.type.isId ? e.type.id : 0;
        p.typeName = nameOffset(e.type);
        p.nameId = e.name.isId ? e.name.id : 0;
        p.nameName = nameOffset(e.name);
        // A size too big for 32 bits would be cut here, but the limit check in the layout loop
        // below then fails before the file is opened.
        p.dataSize = static_cast<uint32_t>(e.data.size());
        table.push_back(p);
    }
    PackHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.entryCount = static_cast<uint32_t>(entries_.size());
    // The names start right behind the table. This and the data offsets need the finished table
    // and names block, which is why the offsets are filled in by a second pass.
    header.namesOffset = static_cast<uint32_t>(sizeof header + table.size() * sizeof(PackEntry));
    header.namesSize = static_cast<uint32_t>(names.size());
    // Counted in 64 bits, so that the sum can pass 4 GB and be noticed before it is cut to the
    // table's 32-bit field.
    uint64_t offset = uint64_t(header.namesOffset) + header.namesSize;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Rounds up to the next multiple of the alignment. Were it 8, an offset of 61 would become
        // (61 + 7) / 8 * 8 = 64, and 64 would stay 64.
        offset = (offset + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
        if (offset + entries_[i].data.size() > 0xFFFFFFFFull) {
            *error = "the pack would exceed 4 GB";
            return false;
        }
        table[i].dataOffset = static_cast<uint32_t>(offset);
        offset += entries_[i].data.size();
    }
    // Filled with zeros, so the gaps left by the alignment have fixed content and equal input
    // gives equal bytes.
    std::vector<uint8_t> out(offset, 0);
    // Header and table are copied as they lie in memory, so the file carries the struct layout and
    // byte order of the machine that runs this. A change to either struct changes the file format.
    std::memcpy(out.data(), &header, sizeof header);
    if (!table.empty())
        std::memcpy(out.data() + sizeof header, table.data(), table.size() * sizeof(PackEntry));
    if (!names.empty())
        std::memcpy(out.data() + header.namesOffset, names.data(), names.size());
    // An empty resource keeps its table entry with size 0 and has nothing to copy. Its data
    // pointer may be null, which memcpy does not allow even for zero bytes.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].data.empty())
            std::memcpy(out.data() + table[i].dataOffset, entries_[i].data.data(),
                        entries_[i].data.size());

    // Written beside the target and renamed over it, so that a failed build
    // never leaves half a pack.
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even when the write fell short, as fclose stands first in the condition.
    // Its result matters too, since buffered bytes may reach the disk only then and fail there.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Dialogs

bool compileDialog(const std::string& source, const std::string& where, Dialog* out,
                   std::string* error) {
    // The popup, caption and menu bits of a dialog that has no style line. A style line replaces
    // this value and does not add to it.
    constexpr uint32_t kDefaultStyle = 0x80C80080; // modal frame, popup, caption, system menu
    // WS_CHILD and WS_VISIBLE, the bits a control starts with before its own flags are applied.
    constexpr uint32_t kChildVisible = 0x50000000;
    // The dialog is built here and handed over at the very end, so the caller's object is
    // untouched when a line fails, even though numbers are parsed straight into the fields.
    Dialog d;
    d.style = kDefaultStyle;
    bool haveHeader = false;
    std::vector<std::string> lines = splitLines(source);
    std::vector<Token> t;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::string why;
        if (!tokenize(lines[ln], &t, &why)) {
            *error = at(where, ln + 1) + why;
            return false;
        }
        if (t.empty())
            continue;
        // A quoted first token gives an empty keyword, which matches no statement and so ends as
        // an error.
        std::string keyword = t[0].quoted ? "" : lowerAscii(t[0].text);
        auto fail = [&](const std::string& message) {
            *error = at(where, ln + 1) + message;
            return false;
        };
        if (!haveHeader && keyword != "dialog")
            return fail("a dialog file starts with \"dialog <id> \\\"<caption>\\\" <width> "
                        "<height>\"");
        if (keyword == "dialog") {
            if (haveHeader)
                return fail("one dialog per file");
            int64_t id;
            // The count of five includes the keyword, so the caption has to be there even when it
            // is empty, written as "". The parts are checked from left to right, and the id is
            // range-checked after it has been parsed.
            if (t.size() != 5 || t[1].quoted || !parseInteger(t[1].text, &id) || id < 0 ||
                id > 0xFFFF || !t[2].quoted || !parseInt16(t[3], &d.cx) || !parseInt16(t[4], &d.cy))
                return fail("expected: dialog <id> \"<caption>\" <width> <height>");
            d.id = static_cast<uint32_t>(id);
            d.caption = utf16(t[2].text);
            haveHeader = true;
        } else if (keyword == "style" || keyword == "exstyle") {
            size_t i = 1;
            uint32_t value = 0;
            if (!parseFlags(t, i, &value, &why))
                return fail(why);
            // Tokens left over mean a missing bar, as in "style WS_POPUP WS_CAPTION", where the
            // list ends after the first name.
            if (i != t.size() || i == 1)
                return fail("expected: " + keyword + " <flags>");
            // Bit 0x40 belongs to the font line, which may stand before or after the style line.
            // After a font line, "style WS_POPUP" gives 0x80000040 and not 0x80000000, so the font
            // is still announced.
            uint32_t setFont = d.style & 0x40;
            if (keyword == "style")
                d.style = value | setFont;
            else
                d.exStyle = value;
        } else if (keyword == "font") {
            // The size must be from 1 to 32767, so it fits the unsigned field. A later font line
            // replaces an earlier one.
            int16_t size;
            if (t.size() != 3 || !parseInt16(t[1], &size) || size <= 0 || !t[2].quoted)
                return fail("expected: font <points> \"<face>\"");
            d.fontSize = static_cast<uint16_t>(size);
            d.fontFace = utf16(t[2].text);
            d.style |= 0x40; // DS_SETFONT
        } else if (keyword == "control") {
            DialogControl c;
            int64_t id;
            // Eight tokens are the least a control needs, and the length is tested first because
            // the other checks index the tokens. Ids run from -32768 to 65535, so that both -1 and
            // unsigned 16-bit ids can be written.
            if (t.size() < 8 || t[1].quoted || t[2].quoted || !parseInteger(t[2].text, &id) ||
                id < -32768 || id > 0xFFFF || !t[3].quoted || !parseInt16(t[4], &c.x) ||
                !parseInt16(t[5], &c.y) || !parseInt16(t[6], &c.cx) || !parseInt16(t[7], &c.cy))
                return fail("expected: control <class> <id> \"<text>\" <x> <y> <width> "
                            "<height> [<flags>] [exstyle <flags>]");
            c.className = utf16(t[1].text);
            c.id = static_cast<int32_t>(id);
            c.text = utf16(t[3].text);
            c.style = kChildVisible;
            size_t i = 8;
            // Flags are optional, and "exstyle" may follow the height directly. It has to be
            // noticed here, because parseFlags would take it for an unknown style when it comes
            // first.
            if (i < t.size() && !(lowerAscii(t[i].text) == "exstyle" && !t[i].quoted)) {
                if (!parseFlags(t, i, &c.style, &why))
                    return fail(why);
            }
            if (i < t.size() && !t[i].quoted && lowerAscii(t[i].text) == "exstyle") {
                ++i;
                size_t start = i;
                if (!parseFlags(t, i, &c.exStyle, &why))
                    return fail(why);
                if (i == start)
                    return fail("expected flags after exstyle");
            }
            // Reached with tokens left when something follows the last flag without a bar; the
            // first such token is named.
            if (i != t.size())
                return fail("unexpected " + t[i].text);
            if (d.controls.size() >= 0xFFFF)
                return fail("too many controls");
            d.controls.push_back(std::move(c));
        } else {
            return fail("unknown statement " + t[0].text);
        }
    }
    if (!haveHeader) {
        *error = where + ": the file holds no dialog";
        return false;
    }
    *out = std::move(d);
    return true;
}

// ---------------------------------------------------------------------------
// Menus

bool compileMenu(const std::string& source, const std::string& where, Name* name,
                 std::vector<MenuItem>* out, std::string* error) {
    // The finished top level. It is moved to the caller once the whole file has passed, while the
    // name is already set when the first statement is read, so a failed call may have changed the
    // name.
    std::vector<MenuItem> top;
    // Open popups, innermost last, with the line that opened them.
    std::vector<std::pair<MenuItem, size_t>> open;
    bool haveHeader = false;
    std::vector<std::string> lines = splitLines(source);
    std::vector<Token> t;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::string why;
        if (!tokenize(lines[ln], &t, &why)) {
            *error = at(where, ln + 1) + why;
            return false;
        }
        if (t.empty())
            continue;
        auto fail = [&](const std::string& message) {
            *error = at(where, ln + 1) + message;
            return false;
        };
        std::string keyword = t[0].quoted ? "" : lowerAscii(t[0].text);
        // Where a new item goes: the innermost open popup, or the top level. The reference points
        // into the stack of open popups and may dangle once that stack grows or shrinks, so it is
        // used for items and separators and not after a push or pop.
        std::vector<MenuItem>& level = open.empty() ? top : open.back().first.children;
        if (!haveHeader) {
            if (keyword != "menu" || t.size() != 2)
                return fail("a menu file starts with \"menu <name>\"");
            *name = nameFrom(t[1].text);
            haveHeader = true;
        } else if (keyword == "popup") {
            if (t.size() < 2 || !t[1].quoted)
                return fail("expected: popup \"<text>\" [options]");
            MenuItem item;
            item.text = utf16(t[1].text);
            item.flags = PlatTemplates::MF_POPUP;
            for (size_t i = 2; i < t.size(); ++i)
                if (t[i].quoted || !menuOption(t[i].text, &item.flags))
                    return fail("unknown menu option " + t[i].text);
            // A popup waits on the stack until its "end" and is not yet part of its parent. Its
            // line number goes with it for the message about a missing "end".
            open.emplace_back(std::move(item), ln + 1);
        } else if (keyword == "item") {
            int64_t id;
            if (t.size() < 3 || !t[1].quoted || t[2].quoted || !parseInteger(t[2].text, &id) ||
                id < 0 || id > 0xFFFF)
                return fail("expected: item \"<text>\" <command> [options]");
            MenuItem item;
            item.text = utf16(t[1].text);
            item.id = static_cast<uint32_t>(id);
            for (size_t i = 3; i < t.size(); ++i)
                if (t[i].quoted || !menuOption(t[i].text, &item.flags))
                    return fail("unknown menu option " + t[i].text);
            level.push_back(std::move(item));
        } else if (keyword == "separator") {
            if (t.size() != 1)
                return fail("a separator takes nothing");
            MenuItem item;
            item.flags = PlatTemplates::MF_SEPARATOR;
            level.push_back(std::move(item));
        } else if (keyword == "end") {
            if (open.empty())
                return fail("\"end\" without a popup");
            // The popup is moved out before the pop destroys its slot. The parent is then looked
            // up anew, as the stack's new last element or the top level. For File > Recent, the
            // first "end" puts Recent into File and the second puts File into the top level.
            MenuItem popup = std::move(open.back().first);
            open.pop_back();
            // Checked at "end", the first moment when it is known that no child follows.
            if (popup.children.empty())
                return fail("an empty popup");
            (open.empty() ? top : open.back().first.children).push_back(std::move(popup));
        } else {
            return fail("unknown statement " + t[0].text);
        }
    }
    if (!haveHeader) {
        *error = where + ": the file holds no menu";
        return false;
    }
    // With several popups left open, the innermost is reported, at the line that opened it.
    if (!open.empty()) {
        *error = at(where, open.back().second) + "popup without \"end\"";
        return false;
    }
    if (top.empty()) {
        *error = where + ": an empty menu";
        return false;
    }
    *out = std::move(top);
    return true;
}

// ---------------------------------------------------------------------------
// Accelerators

bool compileAccelerators(const std::string& source, const std::string& where, Name* name,
                         std::vector<Accelerator>* out, std::string* error) {
    // Collected here and moved out on success. Unlike a menu, a file with its header and no
    // entries is accepted and gives an empty table.
    std::vector<Accelerator> entries;
    bool haveHeader = false;
    std::vector<std::string> lines = splitLines(source);
    std::vector<Token> t;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::string why;
        if (!tokenize(lines[ln], &t, &why)) {
            *error = at(where, ln + 1) + why;
            return false;
        }
        if (t.empty())
            continue;
        auto fail = [&](const std::string& message) {
            *error = at(where, ln + 1) + message;
            return false;
        };
        std::string keyword = t[0].quoted ? "" : lowerAscii(t[0].text);
        if (!haveHeader) {
            if (keyword != "accelerators" || t.size() != 2)
                return fail("an accelerator file starts with \"accelerators <name>\"");
            *name = nameFrom(t[1].text);
            haveHeader = true;
            continue;
        }
        Accelerator a;
        int64_t command;
        if (keyword == "key") {
            if (t.size() < 3 || t[2].quoted || !parseInteger(t[2].text, &command) || command < 0 ||
                command > 0xFFFF)
                return fail("expected: key <key> <command> [ctrl] [shift] [alt] [noinvert]");
            int64_t number;
            if (t[1].quoted) {
                // virtualKey knows no one-character names besides letters and digits, so this
                // refuses punctuation such as "+". A quoted "a" and a bare a both mean the key
                // 0x41.
                if (t[1].text.size() != 1 || !virtualKey(t[1].text, &a.key))
                    return fail("a quoted key is one letter or digit");
            } else if (!virtualKey(t[1].text, &a.key)) {
                // Key names win over numbers: "5" is the digit key 0x35, and key code 5 has to be
                // written 0x05. Codes without a name can be given up to 0xFFFF.
                if (!parseInteger(t[1].text, &number) || number < 0 || number > 0xFFFF)
                    return fail("unknown key " + t[1].text);
                a.key = static_cast<uint16_t>(number);
            }
            // Marks the entry as a virtual key and clears the way for the modifiers, which are
            // added in whatever order they are written.
            a.flags = PlatTemplates::FVIRTKEY;
            for (size_t i = 3; i < t.size(); ++i) {
                std::string m = t[i].quoted ? "" : lowerAscii(t[i].text);
                if (m == "ctrl" || m == "control")
                    a.flags |= PlatTemplates::FCONTROL;
                else if (m == "shift")
                    a.flags |= PlatTemplates::FSHIFT;
                else if (m == "alt")
                    a.flags |= PlatTemplates::FALT;
                else if (m == "noinvert")
                    a.flags |= PlatTemplates::FNOINVERT;
                else
                    return fail("unknown modifier " + t[i].text);
            }
        } else if (keyword == "char") {
            // Takes a single ASCII character and no modifiers. The limit of 0x7F also keeps out
            // characters beyond ASCII, which in UTF-8 take more than one byte. Case counts here:
            // "a" is stored as 97 and "A" as 65.
            if (t.size() != 3 || !t[1].quoted || t[1].text.size() != 1 ||
                static_cast<unsigned char>(t[1].text[0]) > 0x7F || t[2].quoted ||
                !parseInteger(t[2].text, &command) || command < 0 || command > 0xFFFF)
                return fail("expected: char \"<c>\" <command>");
            a.key = static_cast<uint16_t>(t[1].text[0]);
        } else {
            return fail("unknown statement " + t[0].text);
        }
        a.command = static_cast<uint16_t>(command);
        entries.push_back(a);
    }
    if (!haveHeader) {
        *error = where + ": the file holds no accelerator table";
        return false;
    }
    *out = std::move(entries);
    return true;
}

// ---------------------------------------------------------------------------
// Manifests

bool compileManifest(const std::string& manifestPath, PackWriter* writer, std::string* error,
                     std::vector<std::string>* inputs) {
    // Resources go into the writer as lines are read, so after a failure it holds those of the
    // earlier lines. The same goes for the list of inputs, which has the manifest first and then
    // the files in the order they were read.
    std::string text;
    if (!readTextFile(manifestPath, &text)) {
        *error = "cannot read " + manifestPath;
        return false;
    }
    if (inputs)
        inputs->push_back(manifestPath);
    // Paths in the manifest are relative to the manifest's own folder, so the result does not
    // depend on where the build is started.
    const std::string dir = directoryOf(manifestPath);
    std::vector<std::string> lines = splitLines(text);
    std::vector<Token> t;
    std::vector<std::string> files;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::string why;
        auto fail = [&](const std::string& message) {
            *error = at(manifestPath, ln + 1) + message;
            return false;
        };
        if (!tokenize(lines[ln], &t, &why))
            return fail(why);
        if (t.empty())
            continue;
        std::string kind = t[0].quoted ? "" : lowerAscii(t[0].text);
        // Reads a file and, when that worked and the caller asked for a list, notes its path.
        // Resource files are read through this and not through readTextFile so that they appear in
        // the list.
        auto readInput = [&](const std::string& path, std::vector<uint8_t>* bytes) {
            if (!readFile(path, bytes))
                return false;
            if (inputs)
                inputs->push_back(path);
            return true;
        };
        // Turns the writer's message about a duplicate, which has no position, into one with the
        // manifest line that brought the second definition.
        auto addResource = [&](const Name& type, const Name& name, std::vector<uint8_t> data) {
            std::string dup;
            if (!writer->add(type, name, std::move(data), &dup))
                return fail(dup);
            return true;
        };
        // The short form takes a path or a pattern and names each resource after its file without
        // the folder. Files of the same name from two folders therefore clash. A line with the
        // wrong number of parts matches no branch and ends in the last one.
        if (kind == "data" && t.size() == 2) {
            if (!expand(dir, t[1].text, &files, &why))
                return fail(why);
            for (const std::string& f : files) {
                std::vector<uint8_t> bytes;
                if (!readInput(f, &bytes))
                    return fail("cannot read " + relativeTo(dir, f));
                if (!addResource(nameFrom("DATA"), nameFrom(fileNameOf(f)), std::move(bytes)))
                    return false;
            }
        } else if (kind == "data" && t.size() == 3) {
            std::vector<uint8_t> bytes;
            if (!readInput(joinPath(dir, t[2].text), &bytes))
                return fail("cannot read " + t[2].text);
            if (!addResource(nameFrom("DATA"), nameFrom(t[1].text), std::move(bytes)))
                return false;
        } else if ((kind == "dialog" || kind == "menu" || kind == "accelerators") &&
                   t.size() == 2) {
            // One manifest line may bring in many sources, each holding one dialog, menu or table
            // that carries its own id or name. The file name plays no part in it.
            if (!expand(dir, t[1].text, &files, &why))
                return fail(why);
            for (const std::string& f : files) {
                std::vector<uint8_t> bytes;
                if (!readInput(f, &bytes))
                    return fail("cannot read " + relativeTo(dir, f));
                size_t bom =
                    bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
                // Drops a UTF-8 byte order mark as readTextFile does, since the bytes came in
                // unfiltered.
                std::string src(bytes.begin() + static_cast<long>(bom * 3), bytes.end());
                std::string where = relativeTo(dir, f);
                if (kind == "dialog") {
                    Dialog d;
                    // The parser has already written the message with the source file and its
                    // line, so it is passed up as it is. Going through fail would replace it with
                    // a manifest position.
                    if (!compileDialog(src, where, &d, error))
                        return false;
                    Name id;
                    id.isId = true;
                    id.id = d.id;
                    Name type;
                    type.isId = true;
                    type.id = 5; // RT_DIALOG
                    if (!addResource(type, id, PlatTemplates::writeDialog(d)))
                        return false;
                } else if (kind == "menu") {
                    Name name;
                    std::vector<MenuItem> items;
                    if (!compileMenu(src, where, &name, &items, error))
                        return false;
                    Name type;
                    type.isId = true;
                    type.id = 4; // RT_MENU
                    if (!addResource(type, name, PlatTemplates::writeMenu(items)))
                        return false;
                } else {
                    Name name;
                    std::vector<Accelerator> entries;
                    if (!compileAccelerators(src, where, &name, &entries, error))
                        return false;
                    Name type;
                    type.isId = true;
                    type.id = 9; // RT_ACCELERATOR
                    if (!addResource(type, name, PlatTemplates::writeAccelerators(entries)))
                        return false;
                }
            }
        } else if (kind == "cursor" && t.size() == 5) {
            PlatTemplates::Cursor c;
            int16_t x, y;
            // The two numbers must lie between 0 and 32767, so they keep their value when stored
            // as unsigned 16-bit fields.
            if (!parseInt16(t[3], &x) || !parseInt16(t[4], &y) || x < 0 || y < 0)
                return fail("expected: cursor <name> <picture> <x> <y>");
            c.hotX = static_cast<uint16_t>(x);
            c.hotY = static_cast<uint16_t>(y);
            if (!readInput(joinPath(dir, t[2].text), &c.picture))
                return fail("cannot read " + t[2].text);
            Name type;
            type.isId = true;
            type.id = 12; // RT_GROUP_CURSOR
            if (!addResource(type, nameFrom(t[1].text), PlatTemplates::writeCursor(c)))
                return false;
        } else if (kind == "icon" && t.size() == 3) {
            // The file's bytes are stored unchanged, with no check of their format, whereas a
            // cursor's picture is first packed together with its two numbers.
            std::vector<uint8_t> bytes;
            if (!readInput(joinPath(dir, t[2].text), &bytes))
                return fail("cannot read " + t[2].text);
            Name type;
            type.isId = true;
            type.id = 14; // RT_GROUP_ICON
            if (!addResource(type, nameFrom(t[1].text), std::move(bytes)))
                return false;
        } else if (kind == "raw" && t.size() == 4) {
            std::vector<uint8_t> bytes;
            if (!readInput(joinPath(dir, t[3].text), &bytes))
                return fail("cannot read " + t[3].text);
            // The type comes before the name and both go through nameFrom, so "raw 5 101 file"
            // stores the file under the same key as a compiled dialog 101.
            if (!addResource(nameFrom(t[1].text), nameFrom(t[2].text), std::move(bytes)))
                return false;
        } else {
            return fail("unknown or incomplete manifest line");
        }
    }
    return true;
}

bool compilePack(const std::string& manifestPath, const std::string& outputPath, std::string* error,
                 std::vector<std::string>* inputs) {
    PackWriter writer;
    // The write runs only when the whole manifest has compiled, so after an error in a source an
    // existing pack at the output path stays as it was.
    return compileManifest(manifestPath, &writer, error, inputs) && writer.write(outputPath, error);
}

} // namespace PlatResourceCompiler
