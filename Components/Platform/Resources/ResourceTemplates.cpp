/*
 * Turns dialogs, menus, accelerator tables and cursors into flat byte blobs and parses such blobs
 * back. Each write function pushes its fields through a Writer, and the matching read function
 * takes them in the same order through a Reader, so the two must change together, padding
 * included. A blob opens with a four-byte tag and a version, and a reader refuses it when either
 * differs. Results are built in locals and moved out only after the checks pass, so a failed read
 * leaves the caller's output untouched.
 */
#include "Components/Platform/Resources/ResourceTemplates.h"

#include <cstring>

namespace PlatTemplates {

namespace {

// Growing byte buffer; numbers are split by shifts, so the output is little-endian whatever the
// host's byte order.
class Writer {
public:
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void u16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        bytes(b, 2);
    }
    void u32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    // The text must hold no NUL of its own, because Reader::text stops at the first one.
    void text(const std::u16string& s) {
        for (char16_t c : s)
            u16(c);
        u16(0);
    }
    // Alignment counts from the start of the blob: at 26 bytes two zeros are added to reach 28.
    // Reader::pad counts the same way.
    void pad() {
        while (out_.size() % 4)
            out_.push_back(0);
    }
    // Moves the buffer out, so it has to be the last call on a Writer.
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Bounds-checked cursor over bytes it does not own. Failure is sticky: after one failed check
// later reads give zero or empty values and the position stays put, so callers can read a run of
// fields and test ok() once.
class Reader {
public:
    Reader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == size_; }
    size_t position() const { return pos_; }
    bool magic(const char* m) {
        if (!need(4) || std::memcmp(p_ + pos_, m, 4) != 0)
            return ok_ = false;
        pos_ += 4;
        return true;
    }
    uint16_t u16() {
        if (!need(2))
            return 0;
        uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4))
            return 0;
        uint32_t v = uint32_t(p_[pos_]) | uint32_t(p_[pos_ + 1]) << 8 |
                     uint32_t(p_[pos_ + 2]) << 16 | uint32_t(p_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    // An unterminated text comes back empty, like a real empty one; only ok() tells them apart.
    std::u16string text() {
        std::u16string s;
        for (;;) {
            if (!need(2))
                return {};
            char16_t c = u16();
            if (c == 0)
                return s;
            s += c;
        }
    }
    void pad() {
        while (ok_ && pos_ % 4) {
            if (!need(1))
                return;
            ++pos_;
        }
    }
    // Returns a pointer into the caller's buffer, not a copy, or null when fewer than n bytes are
    // left.
    const uint8_t* take(size_t n) {
        if (!need(n))
            return nullptr;
        const uint8_t* p = p_ + pos_;
        pos_ += n;
        return p;
    }

private:
    // pos_ never passes size_, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    bool need(size_t n) {
        if (!ok_ || size_ - pos_ < n)
            ok_ = false;
        return ok_;
    }
    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

void writeMenuItems(Writer& w, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        // MF_END is worked out from the position in the vector, so a stray one in the item cannot
        // cut a level short.
        uint16_t flags = item.flags & ~MF_END;
        if (!item.children.empty())
            flags |= MF_POPUP;
        if (i + 1 == items.size())
            flags |= MF_END;
        w.u16(flags);
        w.u16(0);
        w.u32(item.id);
        w.text(item.text);
        w.pad();
        // Children follow their parent's record directly. A popup with two children, then a plain
        // item, gets the flags 0x10, 0, 0x80, 0x80 and a count of 4.
        if (!item.children.empty())
            writeMenuItems(w, item.children);
    }
}

// Counts items on all levels, since the reader takes one off the announced count for each record,
// nested or not.
size_t countMenuItems(const std::vector<MenuItem>& items) {
    size_t n = items.size();
    for (const MenuItem& item : items)
        n += countMenuItems(item.children);
    return n;
}

// Menus nest a few levels; deeper data is taken as damaged rather than
// followed down the stack.
constexpr int kMaxMenuDepth = 32;

// Reads one level; `remaining` bounds the items still announced by the
// header.
bool readMenuLevel(Reader& r, size_t& remaining, int depth, std::vector<MenuItem>* out) {
    // The top level has depth 1, so 32 levels are accepted and a 33rd is refused.
    if (depth > kMaxMenuDepth)
        return false;
    for (;;) {
        // Stops data that never sets MF_END. It also refuses a popup whose children are not
        // covered by the count.
        if (remaining == 0)
            return false;
        --remaining;
        MenuItem item;
        uint16_t flags = r.u16();
        r.u16();
        item.id = r.u32();
        item.text = r.text();
        r.pad();
        // Checked before the flags are acted on, as a failed read yields zeros that look like a
        // plain item.
        if (!r.ok())
            return false;
        item.flags = flags & ~MF_END;
        if (flags & MF_POPUP) {
            if (!readMenuLevel(r, remaining, depth + 1, &item.children))
                return false;
        }
        out->push_back(std::move(item));
        if (flags & MF_END)
            return true;
    }
}

} // namespace

std::vector<uint8_t> writeDialog(const Dialog& d) {
    Writer w;
    w.bytes("KDLG", 4);
    w.u16(kVersion);
    w.u16(static_cast<uint16_t>(d.controls.size()));
    w.u32(d.id);
    w.u32(d.style);
    w.u32(d.exStyle);
    w.i16(d.x);
    w.i16(d.y);
    w.i16(d.cx);
    w.i16(d.cy);
    w.u16(d.fontSize);
    // Brings the fixed part to 32 bytes, where the caption starts.
    w.u16(0);
    w.text(d.caption);
    w.text(d.fontFace);
    w.pad();
    for (const DialogControl& c : d.controls) {
        w.u32(static_cast<uint32_t>(c.id));
        w.u32(c.style);
        w.u32(c.exStyle);
        w.i16(c.x);
        w.i16(c.y);
        w.i16(c.cx);
        w.i16(c.cy);
        w.text(c.className);
        w.text(c.text);
        w.pad();
    }
    return w.take();
}

namespace {

// Reads a dialog from the start of the bytes; `used` receives how many it
// took.
bool readDialogAt(const void* data, size_t size, Dialog* out, size_t* used) {
    Reader r(data, size);
    Dialog d;
    if (!r.magic("KDLG") || r.u16() != kVersion)
        return false;
    uint16_t count = r.u16();
    d.id = r.u32();
    d.style = r.u32();
    d.exStyle = r.u32();
    d.x = r.i16();
    d.y = r.i16();
    d.cx = r.i16();
    d.cy = r.i16();
    d.fontSize = r.u16();
    r.u16();
    d.caption = r.text();
    d.fontFace = r.text();
    r.pad();
    // Testing ok() here ends the loop at the first truncated control, so a false count of 65535
    // does not add thousands of empty ones.
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
        DialogControl c;
        c.id = static_cast<int32_t>(r.u32());
        c.style = r.u32();
        c.exStyle = r.u32();
        c.x = r.i16();
        c.y = r.i16();
        c.cx = r.i16();
        c.cy = r.i16();
        c.className = r.text();
        c.text = r.text();
        r.pad();
        d.controls.push_back(std::move(c));
    }
    if (!r.ok())
        return false;
    *used = r.position();
    *out = std::move(d);
    return true;
}

} // namespace

// The dialog must fill the buffer exactly; trailing bytes make it fail, unlike in
// readDialogPrefix.
bool readDialog(const void* data, size_t size, Dialog* out) {
    size_t used = 0;
    Dialog d;
    if (!readDialogAt(data, size, &d, &used) || used != size)
        return false;
    *out = std::move(d);
    return true;
}

bool readDialogPrefix(const void* data, size_t limit, Dialog* out) {
    size_t used = 0;
    return readDialogAt(data, limit, out, &used);
}

std::vector<uint8_t> writeMenu(const std::vector<MenuItem>& items) {
    Writer w;
    w.bytes("KMNU", 4);
    w.u16(kVersion);
    w.u16(static_cast<uint16_t>(countMenuItems(items)));
    writeMenuItems(w, items);
    return w.take();
}

bool readMenu(const void* data, size_t size, std::vector<MenuItem>* out) {
    Reader r(data, size);
    if (!r.magic("KMNU") || r.u16() != kVersion)
        return false;
    size_t remaining = r.u16();
    std::vector<MenuItem> items;
    // An empty menu is valid but has no record to carry MF_END, so it must skip readMenuLevel,
    // which fails on a count of zero.
    if (remaining > 0 && !readMenuLevel(r, remaining, 1, &items))
        return false;
    // A nonzero remainder means the top level's MF_END came before all announced items were read.
    if (!r.ok() || remaining != 0 || !r.atEnd())
        return false;
    *out = std::move(items);
    return true;
}

std::vector<uint8_t> writeAccelerators(const std::vector<Accelerator>& entries) {
    Writer w;
    w.bytes("KACC", 4);
    w.u16(kVersion);
    w.u16(static_cast<uint16_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        // The last-entry bit is set by position here and stripped on reading, where the count
        // alone decides how many entries there are.
        uint16_t flags = entries[i].flags & ~kAcceleratorLast;
        if (i + 1 == entries.size())
            flags |= kAcceleratorLast;
        w.u16(flags);
        w.u16(entries[i].key);
        w.u16(entries[i].command);
        w.u16(0);
    }
    return w.take();
}

bool readAccelerators(const void* data, size_t size, std::vector<Accelerator>* out) {
    Reader r(data, size);
    if (!r.magic("KACC") || r.u16() != kVersion)
        return false;
    uint16_t count = r.u16();
    std::vector<Accelerator> entries;
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
        Accelerator a;
        a.flags = r.u16() & ~kAcceleratorLast;
        a.key = r.u16();
        a.command = r.u16();
        r.u16();
        entries.push_back(a);
    }
    if (!r.ok() || !r.atEnd())
        return false;
    *out = std::move(entries);
    return true;
}

std::vector<uint8_t> writeCursor(const Cursor& cursor) {
    Writer w;
    w.bytes("KCUR", 4);
    w.u16(kVersion);
    w.u16(0);
    w.u16(cursor.hotX);
    w.u16(cursor.hotY);
    // The size field ends the 16-byte fixed part; the picture follows unchanged, with no padding
    // after it.
    w.u32(static_cast<uint32_t>(cursor.picture.size()));
    w.bytes(cursor.picture.data(), cursor.picture.size());
    return w.take();
}

bool readCursor(const void* data, size_t size, Cursor* out) {
    Reader r(data, size);
    if (!r.magic("KCUR") || r.u16() != kVersion)
        return false;
    r.u16();
    Cursor c;
    c.hotX = r.u16();
    c.hotY = r.u16();
    uint32_t n = r.u32();
    // The size comes from the data, so p may be null; the check below has to stay ahead of the
    // copy.
    const uint8_t* p = r.take(n);
    if (!r.ok() || !r.atEnd())
        return false;
    // Copies the bytes, so the cursor outlives the source buffer.
    c.picture.assign(p, p + n);
    *out = std::move(c);
    return true;
}

} // namespace PlatTemplates
