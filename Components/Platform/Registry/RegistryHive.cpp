/*
 * Keeps a tree of named keys and typed values in memory and mirrors it to one XML file. A change
 * runs in a fixed order: `WriteLock::acquire`, then `ensureCurrent`, which calls `load` when the
 * file differs from the state noted last, then edits through `find` or `create`, then `save`.
 * `writeKey` and `readKey` are the two halves of the file format and must stay in step, including
 * which values are marked as hex. `load` and `reset` replace the whole tree, so `Key` pointers
 * taken before them are dead afterwards.
 */
#include "Components/Platform/Registry/RegistryHivePrivate.h"

#include "Components/Platform/Base/Base.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platRegistry {

// Shared by all hives; `writeAll` looks at it before its first write, so locking and folder
// creation still work while it is set.
bool Hive::simulateWriteFailure = false;
int Hive::lockTimeoutMs = 5000;

// Gives the form in which names are compared, one unit in and one unit out. ASCII letters are
// folded by arithmetic ('A' 65 becomes 'a' 97), independent of the locale; other units go through
// `towlower`, whose answer depends on the current C locale.
std::u16string foldName(const std::u16string& name) {
    std::u16string out(name);
    for (char16_t& c : out) {
        if (c < 128) {
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
        } else if (c < 0xD800 || c > 0xDFFF) {
            // Surrogate halves skip this branch and stay as they are, because one half alone is
            // not a character that could be folded.
            c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
        }
    }
    return out;
}

// The empty name passes, since it stands for a key's default value; callers that need a real key
// name must test for emptiness themselves.
bool isStorableName(std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
                return false;
            // Steps over the low half just checked, so that a low surrogate met at the top of the
            // loop is known to have no partner.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Keys

Key* Key::child(const std::u16string& childName) const {
    // The map is indexed by folded name, so "Software" and "SOFTWARE" find the same entry. The key
    // remains owned by the map.
    auto it = subKeys.find(foldName(childName));
    return it == subKeys.end() ? nullptr : it->second.get();
}

// Returns the existing child when the folded name is taken, and then keeps the spelling it was
// first created with. The folded form serves only as the index; `name` holds what is written to
// the file.
Key* Key::addChild(const std::u16string& childName) {
    auto& slot = subKeys[foldName(childName)];
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = childName;
    }
    return slot.get();
}

// Searches linearly, folding each name on the way, because `values` keeps the order of insertion.
// The pointer leads into that container, so do not hold it across adding or removing a value.
Value* Key::findValue(const std::u16string& valueName) {
    std::u16string folded = foldName(valueName);
    for (Value& v : values)
        if (foldName(v.name) == folded)
            return &v;
    return nullptr;
}

const Value* Key::findValue(const std::u16string& valueName) const {
    // The cast is harmless because the other overload only reads; it just lets both share one
    // search.
    return const_cast<Key*>(this)->findValue(valueName);
}

// Replacing a value keeps its place in the list and its original spelling; only type and data
// change. A new name goes to the end, which keeps the values in the order they were first set.
void Key::setValue(const std::u16string& valueName, DWORD type, std::vector<uint8_t> data) {
    Value* v = findValue(valueName);
    if (!v) {
        values.push_back(Value{valueName, type, {}});
        v = &values.back();
    }
    v->type = type;
    v->data = std::move(data);
}

bool Key::removeValue(const std::u16string& valueName) {
    std::u16string folded = foldName(valueName);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (foldName(it->name) == folded) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Text forms of values in the file

namespace {

const char* typeName(DWORD type) {
    switch (type) {
    case REG_NONE:
        return "none";
    case REG_SZ:
        return "sz";
    case REG_EXPAND_SZ:
        return "expand_sz";
    case REG_BINARY:
        return "binary";
    case REG_DWORD:
        return "dword";
    default:
        // Null tells the callers that the type has no word: `writeKey` then writes the number, and
        // `readKey` expects hex data.
        return nullptr;
    }
}

bool parseType(const std::string& text, DWORD* type) {
    // Relies on the types from 0 to `REG_DWORD` being consecutive and each having a name, since
    // comparing a string with a null pointer is undefined. Extend `typeName` along with this
    // bound.
    for (DWORD t = 0; t <= REG_DWORD; ++t) {
        if (text == typeName(t)) {
            *type = t;
            return true;
        }
    }
    // Any other type is stored as its decimal number, so "7" gives type 7. Trailing characters, an
    // empty text and numbers above 32 bits are refused.
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v > 0xFFFFFFFFul)
        return false;
    *type = static_cast<DWORD>(v);
    return true;
}

// String data is stored as text when it reads back to the same bytes: an
// even count ending in one zero unit, no other zero unit, and only
// characters that XML keeps as they are (no control characters, no carriage
// return, no lone surrogates).
bool stringAsText(const std::vector<uint8_t>& data, std::u16string* text) {
    // Even an empty string has its terminator, two bytes; shorter or odd-sized data cannot be a
    // terminated UTF-16 string and goes to the file as hex.
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    size_t units = data.size() / 2;
    std::u16string s(units - 1, u'\0');
    for (size_t i = 0; i < units; ++i) {
        // Units are stored low byte first: the bytes 41 00 00 00 are the units 0x0041 and 0, which
        // gives the text "A".
        char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        // The last unit must be the terminator. `*text` is assigned only when it is, so a refusal
        // leaves the caller's string untouched.
        if (i + 1 == units)
            return c == 0 && (*text = std::move(s), true);
        // This also refuses a zero unit inside the string, which would otherwise cut the text
        // short when read back.
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            char16_t next =
                i + 2 < units ? static_cast<char16_t>(data[2 * i + 2] | (data[2 * i + 3] << 8)) : 0;
            // A high surrogate directly before the terminator has `next` set to 0 and fails here,
            // so the pair must be complete within the text.
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            char16_t prev = i > 0 ? s[i - 1] : 0;
            if (prev < 0xD800 || prev > 0xDBFF)
                return false;
        }
        s[i] = c;
    }
    return false;
}

// Writes two lowercase digits for each byte, high half first: 0x1F becomes "1f".
std::string toHex(const std::vector<uint8_t>& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Empty text is valid and gives empty data. After a failure `out` may hold the bytes decoded so
// far, so callers must look at the result first.
bool fromHex(const std::string& text, std::vector<uint8_t>* out) {
    if (text.size() % 2 != 0)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = platHexDigitValue(static_cast<unsigned char>(text[i]));
        int lo = platHexDigitValue(static_cast<unsigned char>(text[i + 1]));
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// A missing attribute and an empty one both give an empty string; `present` is what tells them
// apart. libxml2 hands out an allocated copy, which is released here once it is in the
// `std::string`.
std::string propText(xmlNodePtr node, const char* name, bool* present = nullptr) {
    xmlChar* v = xmlGetProp(node, X(name));
    if (present)
        *present = v != nullptr;
    if (!v)
        return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

std::string contentText(xmlNodePtr node) {
    xmlChar* v = xmlNodeGetContent(node);
    if (!v)
        return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// False, with the document left half made, for a name the reader could not
// read back: such a file is never written.
bool writeKey(xmlNodePtr parent, const Key& key) {
    for (const Value& v : key.values) {
        if (!isStorableName(v.name))
            return false;
        std::string text;
        bool hex = false;
        std::u16string str;
        // A string that would not survive the trip through XML, such as one without a terminator
        // or with a zero inside, falls through to the hex form, so its exact bytes are kept.
        if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && stringAsText(v.data, &str)) {
            text = platToUtf8(str);
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            // Builds the number from bytes with the lowest first, whatever the byte order of the
            // machine: 2a 01 00 00 is 42 + 256, written as "298". A `REG_DWORD` of another size is
            // written as hex.
            uint32_t d = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                         static_cast<uint32_t>(v.data[2]) << 16 |
                         static_cast<uint32_t>(v.data[3]) << 24;
            text = std::to_string(d);
        } else {
            text = toHex(v.data);
            // The reader takes binary and none as hex by their type alone; for other types the
            // attribute must say so, or a `REG_SZ` kept as hex would be read back as its digits.
            hex = v.type != REG_BINARY && v.type != REG_NONE;
        }
        xmlNodePtr node = xmlNewChild(parent, nullptr, X("value"), nullptr);
        // The text is added separately because `xmlNewChild` treats its content argument as markup
        // with entity references, whereas `xmlNodeAddContent` takes raw text and has "&" and "<"
        // escaped on output.
        xmlNodeAddContent(node, X(text.c_str()));
        xmlNewProp(node, X("name"), X(platToUtf8(v.name).c_str()));
        const char* tn = typeName(v.type);
        // Kept in a variable of its own so that the pointer passed to `xmlNewProp` outlives the
        // expression.
        std::string numeric = std::to_string(v.type);
        xmlNewProp(node, X("type"), X(tn ? tn : numeric.c_str()));
        if (hex)
            xmlNewProp(node, X("encoding"), X("hex"));
    }
    for (const auto& entry : key.subKeys) {
        if (!isStorableName(entry.second->name))
            return false;
        xmlNodePtr node = xmlNewChild(parent, nullptr, X("key"), nullptr);
        xmlNewProp(node, X("name"), X(platToUtf8(entry.second->name).c_str()));
        if (!writeKey(node, *entry.second))
            return false;
    }
    return true;
}

// Reads the children of an element into the key; entries that cannot be read
// are skipped with a message, the rest is kept.
void readKey(xmlNodePtr element, Key& key, const std::string& file) {
    for (xmlNodePtr node = element->children; node; node = node->next) {
        // Indented output puts whitespace text nodes between the elements; these are passed over.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const char* tag = reinterpret_cast<const char*>(node->name);
        if (std::strcmp(tag, "key") == 0) {
            // A name the writer could not write back, or one that no path
            // can name (empty, or holding the separator), is skipped with
            // its subtree, so that the hive stays writable and reachable.
            const std::u16string name = platToUtf16(propText(node, "name"));
            if (name.empty() || name.find(u'\\') != std::u16string::npos || !isStorableName(name)) {
                std::fprintf(stderr, "Registry: %s line %ld: key with an unusable name skipped\n",
                             file.c_str(), xmlGetLineNo(node));
                continue;
            }
            // `addChild` returns the key already there for a repeated name, so two elements whose
            // names differ only in case are merged into one key.
            readKey(node, *key.addChild(name), file);
        } else if (std::strcmp(tag, "value") == 0) {
            DWORD type = REG_NONE;
            std::string text = contentText(node);
            std::vector<uint8_t> data;
            bool ok = parseType(propText(node, "type"), &type);
            // Must mirror the choice made in `writeKey`: marked values, the two types that are hex
            // by nature, and types known only by number.
            bool hex = propText(node, "encoding") == "hex" || type == REG_BINARY ||
                       type == REG_NONE || (ok && typeName(type) == nullptr);
            // Empty on purpose: with an unreadable type the data cannot be interpreted, and the
            // check further down reports and skips the value.
            if (!ok) {
            } else if (hex) {
                ok = fromHex(text, &data);
            } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
                std::u16string s = platToUtf16(text);
                for (char16_t c : s) {
                    data.push_back(static_cast<uint8_t>(c & 0xFF));
                    data.push_back(static_cast<uint8_t>(c >> 8));
                }
                // The terminator is not in the file, since `stringAsText` leaves it out; adding it
                // restores the original bytes, so "A" becomes 41 00 00 00.
                data.push_back(0);
                data.push_back(0);
            } else if (type == REG_DWORD) {
                char* end = nullptr;
                errno = 0;
                unsigned long long d = std::strtoull(text.c_str(), &end, 10);
                // A number that fails here still gets its four bytes pushed below, but they are
                // dropped with the value.
                ok = !text.empty() && *end == '\0' && errno == 0 && d <= 0xFFFFFFFFull;
                for (int k = 0; k < 4; ++k)
                    data.push_back(static_cast<uint8_t>(d >> (8 * k)));
            }
            // A value without a name attribute gets the empty name and so becomes the key's
            // default value.
            const std::u16string name = platToUtf16(propText(node, "name"));
            if (!ok || !isStorableName(name)) {
                std::fprintf(stderr, "Registry: %s line %ld: unreadable value skipped\n",
                             file.c_str(), xmlGetLineNo(node));
                continue;
            }
            // When a name occurs twice in one key, the later element replaces the data of the
            // earlier one.
            key.setValue(name, type, std::move(data));
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Hives

std::string Hive::path() const {
    return directory_ + "/" + fileName_;
}

void Hive::setDirectory(const std::string& directory) {
    // The tree belongs to the old folder, so it is dropped; nothing is read until the next
    // `ensureCurrent`.
    if (directory != directory_) {
        directory_ = directory;
        reset();
    }
}

void Hive::reset() {
    root_ = Key();
    loaded_ = false;
}

// Looks only at what is in memory, so `ensureCurrent` must have succeeded before. An empty path
// gives the root.
Key* Hive::find(const std::vector<std::u16string>& keyPath) {
    Key* key = &root_;
    for (const auto& part : keyPath) {
        key = key->child(part);
        if (!key)
            return nullptr;
    }
    return key;
}

Key* Hive::create(const std::vector<std::u16string>& keyPath, bool* created) {
    Key* key = &root_;
    bool isNew = false;
    for (const auto& part : keyPath) {
        Key* next = key->child(part);
        // Ends up describing the last level. That is enough, because below a freshly made key
        // every further level is new too; if only "Software" exists, "Software\\A\\B" reports
        // true. An empty path reports false. Nothing reaches the disk until `save`.
        isNew = next == nullptr;
        key = next ? next : key->addChild(part);
    }
    if (created)
        *created = isNew;
    return key;
}

std::string Hive::lockPath() const {
    // A file of its own, because `save` replaces the hive's file by renaming: a lock on the hive
    // file itself would stay with the replaced file and not hold back a writer that opens the new
    // one.
    return path() + ".lock";
}

namespace {

LSTATUS readFailure(int error) {
    return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
}

} // namespace

LSTATUS Hive::ensureCurrent() {
    struct stat st {};
    const bool exists = ::stat(path().c_str(), &st) == 0;
    // Only a missing file counts as an empty hive. Treating other errors the same way would let
    // the next `save` put an almost empty tree over a file that still has contents.
    if (!exists && errno != ENOENT && errno != ENOTDIR) {
        const int error = errno;
        reset();
        return readFailure(error);
    }
    if (loaded_) {
        // A file renamed into place has another inode than the one it replaces, so a change shows
        // even when size and time happen to match. A file that was missing and still is counts as
        // unchanged.
        bool same =
            exists == fileExisted_ &&
            (!exists || (static_cast<uint64_t>(st.st_dev) == device_ &&
                         static_cast<uint64_t>(st.st_ino) == inode_ &&
                         static_cast<uint64_t>(st.st_size) == size_ &&
                         st.st_mtim.tv_sec == mtimeSec_ && st.st_mtim.tv_nsec == mtimeNsec_));
        if (same)
            return ERROR_SUCCESS;
    }
    return load();
}

// Records the file as it now stands under its path, so that the next `ensureCurrent` does not read
// back what this process has just written. A missing file is noted with zeros.
void Hive::noteFileState() {
    struct stat st {};
    fileExisted_ = ::stat(path().c_str(), &st) == 0;
    device_ = fileExisted_ ? static_cast<uint64_t>(st.st_dev) : 0;
    inode_ = fileExisted_ ? static_cast<uint64_t>(st.st_ino) : 0;
    size_ = fileExisted_ ? static_cast<uint64_t>(st.st_size) : 0;
    mtimeSec_ = fileExisted_ ? st.st_mtim.tv_sec : 0;
    mtimeNsec_ = fileExisted_ ? st.st_mtim.tv_nsec : 0;
}

LSTATUS Hive::load() {
    root_ = Key();
    // Stays false on each failing return below, so the next call tries to read again instead of
    // using the empty tree.
    loaded_ = false;
    const std::string file = path();
    // The bytes are read here rather than by the parser, so that a file that
    // cannot be read now (no descriptor left, no permission, a signal) is
    // told apart from one whose bytes are damaged: only the latter is set
    // aside.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // No file yet is the normal first start: the hive counts as loaded and empty.
        if (errno == ENOENT || errno == ENOTDIR) {
            loaded_ = true;
            noteFileState();
            return ERROR_SUCCESS;
        }
        return readFailure(errno);
    }
    struct stat st {};
    std::string bytes;
    // The state is taken before reading. If the file is modified in place meanwhile, the noted
    // time or size is the older one and the next `ensureCurrent` can see the difference.
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    // `O_NONBLOCK` keeps the open from hanging on a pipe; this check then refuses anything that is
    // not a regular file.
    if (!error && !S_ISREG(st.st_mode))
        error = EINVAL;
    while (!error) {
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            bytes.append(chunk, static_cast<size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            error = errno;
    }
    ::close(fd);
    if (error)
        return readFailure(error);
    loaded_ = true;
    // Taken from the open descriptor rather than from the path, which may by now lead to a newer
    // file renamed over the one read here.
    fileExisted_ = true;
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
    size_ = static_cast<uint64_t>(st.st_size);
    mtimeSec_ = st.st_mtim.tv_sec;
    mtimeNsec_ = st.st_mtim.tv_nsec;

    // `xmlReadMemory` takes the size as an `int`, so a larger file is not parsed and gets the same
    // treatment as a damaged one. `XML_PARSE_NONET` forbids fetching anything over the network.
    xmlDocPtr doc =
        bytes.size() <= INT32_MAX
            ? xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), file.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)
            : nullptr;
    xmlNodePtr top = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!top || std::strcmp(reinterpret_cast<const char*>(top->name), "registry") != 0) {
        // A damaged hive is moved aside, not overwritten by the next change.
        std::string aside = file + ".damaged";
        std::fprintf(stderr, "Registry: %s cannot be read; it is kept as %s\n", file.c_str(),
                     aside.c_str());
        // Once the file is moved away its path is empty, and noting that keeps the empty tree
        // current instead of loading again on the next call.
        if (std::rename(file.c_str(), aside.c_str()) == 0)
            noteFileState();
        if (doc)
            xmlFreeDoc(doc);
        return ERROR_SUCCESS;
    }
    readKey(top, root_, file);
    xmlFreeDoc(doc);
    return ERROR_SUCCESS;
}

// An existing file decides by its own permission, otherwise the folder does. A folder that does
// not exist yet is not read-only, since `makeDirectories` can try to create it.
bool Hive::fileReadOnly() const {
    std::string file = path();
    if (::access(file.c_str(), F_OK) == 0)
        return ::access(file.c_str(), W_OK) != 0;
    return ::access(directory_.c_str(), F_OK) == 0 && ::access(directory_.c_str(), W_OK) != 0;
}

namespace {

bool makeDirectories(const std::string& directory) {
    if (directory.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    // Creates one level per pass: for "/a/b" the prefixes are "/a" and then "/a/b". Levels that
    // exist already are accepted.
    while (pos != std::string::npos) {
        size_t next = directory.find('/', pos + 1);
        partial = directory.substr(0, next);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        pos = next;
    }
    // `EEXIST` is also the answer when a plain file has that name, so the end result is checked to
    // be a folder.
    struct stat st {};
    return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    if (Hive::simulateWriteFailure) {
        errno = ENOSPC;
        return false;
    }
    // `write` may take only part of the data, so the loop goes on from where it stopped, and an
    // interrupted call is repeated.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// Publishes the tree as a whole; the caller must hold the `WriteLock` since before its
// `ensureCurrent`, or another process's change could be overwritten.
bool Hive::save() {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr top = xmlNewNode(nullptr, X("registry"));
    xmlDocSetRootElement(doc, top);
    xmlChar* text = nullptr;
    int size = 0;
    // `text` stays null when a name cannot be stored, and that alone makes the save fail before
    // any file is touched.
    if (writeKey(top, root_))
        xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
    xmlFreeDoc(doc);

    std::string file = path();
    // The temporary file sits beside the hive because `rename` replaces a file in one step only
    // within one file system. `mkstemp` fills in the X's in place.
    std::string temp = file + ".XXXXXX";
    bool ok = text != nullptr && makeDirectories(directory_);
    int fd = ok ? ::mkstemp(temp.data()) : -1;
    ok = fd >= 0;
    if (ok) {
        // Data is flushed before the rename, so the hive's name does not come to stand for
        // contents that have not reached the disk.
        ok = writeAll(fd, text, static_cast<size_t>(size)) && ::fsync(fd) == 0;
        // `close` comes first in the expression so that it runs even after a failed write; its own
        // error also counts as a failure.
        ok = (::close(fd) == 0) && ok;
        ok = ok && std::rename(temp.c_str(), file.c_str()) == 0;
        if (!ok)
            ::unlink(temp.c_str());
    }
    if (text)
        xmlFree(text);
    // The tree still holds the change that could not be stored. Dropping it keeps later reads from
    // showing it, and also ends every `Key` pointer the caller holds.
    if (!ok) {
        // Read back what the file still holds.
        reset();
        return false;
    }
    noteFileState();
    return true;
}

// ---------------------------------------------------------------------------
// The writers' lock

WriteLock::~WriteLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the descriptor drops the lock
}

// Success means the lock is held until this object is destroyed; calling again while holding it
// does nothing. `fd_` is set only on success, so the failing paths close the descriptor
// themselves.
LSTATUS WriteLock::acquire(const Hive& hive) {
    if (fd_ >= 0)
        return ERROR_SUCCESS;
    // The lock file lives in the hive's folder, which may not exist before the first write.
    if (!makeDirectories(hive.directory()))
        return ERROR_WRITE_FAULT;
    const std::string file = hive.lockPath();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return ERROR_WRITE_FAULT;
    // Another writer holds the lock for one re-read, change and rename;
    // polling keeps the wait bounded without a thread or a signal.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Hive::lockTimeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return ERROR_SUCCESS;
        }
        // `EWOULDBLOCK` means another holder and `EINTR` a signal; both are worth another try, any
        // other error is final.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return ERROR_WRITE_FAULT;
        }
        // Checked after the attempt, so even a timeout of 0 tries the lock once.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            std::fprintf(stderr, "Registry: %s is held by another writer; the change is refused\n",
                         file.c_str());
            return ERROR_LOCK_VIOLATION;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace platRegistry
