/*
 * Walks the nested groups of an IFF file held in memory and passes each FORM of a wanted type to
 * its handler. iffWalk checks the outermost chunk, then Walker::group and Walker::form call each
 * other down the nesting, with chunkAt bounding each chunk before its contents are read. PropScope
 * links the LISTs around the current group, so a form can gather shared chunks. The walk shares
 * one error text, where the first failure reported by fail stays, and one stopped flag, which ends
 * the walk early but successfully.
 */
#include "Application/FileIO/ktIffChunks.h"

#include <string>
#include <utility>

namespace {

constexpr uint32_t kForm = iffId("FORM");
constexpr uint32_t kList = iffId("LIST");
constexpr uint32_t kCat = iffId("CAT ");
constexpr uint32_t kProp = iffId("PROP");
constexpr int kMaxDepth = 32;

// Builds the word in the same byte order as iffId, so identifiers compare directly with the
// constants; chunk sizes are read with it too.
uint32_t readId(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool isGroup(uint32_t id) {
    return id == kForm || id == kList || id == kCat;
}

// Bytes outside printable ASCII become '?', so a damaged identifier still gives a readable
// message.
std::string idText(uint32_t id) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = char(id >> (24 - 8 * i));
        text[size_t(i)] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

/// Properties in scope: per enclosing LIST, its PROP groups.
struct PropScope {
    // Points into the stack frame of the enclosing group call, so a scope must not be kept after
    // the walk returns; null at the outermost LIST.
    const PropScope* outer;
    std::vector<std::pair<uint32_t, std::vector<IffChunk>>> props;
};

struct Walker {
    const uint8_t* base;
    const IffFormHandlerEntry* handlers;
    size_t handlerCount;
    void* context;
    ktString::CString& error;
    bool stopped = false;

    // Returns false so that callers can write "return fail(...)"; a message already present is
    // kept.
    bool fail(const char* what, size_t at) {
        if (error.isEmpty())
            error.format("%s at byte %llu", what, static_cast<unsigned long long>(at));
        return false;
    }

    /// The chunk header at `at` within [at, end): id and data bounds.
    bool chunkAt(size_t at, size_t end, uint32_t& id, size_t& dataStart, size_t& dataEnd) {
        // Needs at <= end, since the subtraction is unsigned; next keeps to this by adding the pad
        // byte only while it lies inside the group.
        if (end - at < 8)
            return fail("a chunk header is cut short", at);
        id = readId(base + at);
        const uint32_t size = readId(base + at + 4);
        dataStart = at + 8;
        // Comparing with the bytes left, rather than adding size to an offset, cannot overflow.
        if (size > end - dataStart)
            return fail(("chunk '" + idText(id) + "' is larger than its group").c_str(), at);
        dataEnd = dataStart + size;
        return true;
    }

    /// The next chunk starts after the data and its pad byte.
    static size_t next(size_t dataEnd, size_t end) {
        // Chunks start at even offsets, so an odd end means an odd length: data of 5 bytes from 28
        // ends at 33 and the next chunk starts at 34. A pad byte missing at the group's end is
        // accepted.
        return dataEnd + (dataEnd % 2 != 0 && dataEnd < end ? 1 : 0);
    }

    bool group(uint32_t kind, size_t start, size_t end, const PropScope* scope, int depth) {
        // The outermost group has depth 0, and the limit bounds the recursion on the call stack.
        if (depth > kMaxDepth)
            return fail("groups nest too deeply", start);
        if (end - start < 4)
            return fail(("group '" + idText(kind) + "' has no type").c_str(), start);
        const uint32_t type = readId(base + start);
        if (kind == kForm)
            return form(type, start + 4, end, scope, depth);
        PropScope own{scope, {}};
        size_t at = start + 4;
        while (at < end && !stopped) {
            uint32_t id;
            size_t dataStart, dataEnd;
            if (!chunkAt(at, end, id, dataStart, dataEnd))
                return false;
            // A PROP is accepted only directly inside a LIST, and serves only the groups after it,
            // because they are walked with the properties collected so far.
            if (kind == kList && id == kProp) {
                if (dataEnd - dataStart < 4)
                    return fail("a PROP group has no type", at);
                std::vector<IffChunk> chunks;
                if (!properties(dataStart + 4, dataEnd, chunks))
                    return false;
                own.props.emplace_back(readId(base + dataStart), std::move(chunks));
            } else if (isGroup(id)) {
                // A CAT adds no properties of its own and hands on the scope it was given.
                if (!group(id, dataStart, dataEnd, kind == kList ? &own : scope, depth + 1))
                    return false;
            } else {
                return fail(("'" + idText(id) + "' where a group belongs").c_str(), at);
            }
            at = next(dataEnd, end);
        }
        return true;
    }

    bool properties(size_t at, size_t end, std::vector<IffChunk>& out) {
        while (at < end) {
            uint32_t id;
            size_t dataStart, dataEnd;
            if (!chunkAt(at, end, id, dataStart, dataEnd))
                return false;
            out.push_back({id, base + dataStart, uint32_t(dataEnd - dataStart)});
            at = next(dataEnd, end);
        }
        return true;
    }

    bool form(uint32_t type, size_t at, size_t end, const PropScope* scope, int depth) {
        IffForm f;
        f.type = type;
        // Nested groups are set aside until the form's handler has run, so an outer form comes
        // before the forms inside it, and its chunk sizes are all checked by then.
        std::vector<std::pair<size_t, size_t>> nested;
        std::vector<uint32_t> nestedKinds;
        while (at < end) {
            uint32_t id;
            size_t dataStart, dataEnd;
            if (!chunkAt(at, end, id, dataStart, dataEnd))
                return false;
            if (isGroup(id)) {
                nested.emplace_back(dataStart, dataEnd);
                nestedKinds.push_back(id);
            } else {
                f.chunks.push_back({id, base + dataStart, uint32_t(dataEnd - dataStart)});
            }
            at = next(dataEnd, end);
        }
        // Going outwards from the nearest LIST puts its properties first, which is what lets
        // iffFindChunk take the first match.
        for (const PropScope* s = scope; s; s = s->outer)
            for (const auto& prop : s->props)
                if (prop.first == type)
                    f.properties.insert(f.properties.end(), prop.second.begin(), prop.second.end());
        // Only the first table entry of the type is called. A form without a handler is passed
        // over, but its nested groups are still walked.
        for (size_t i = 0; i < handlerCount; ++i)
            if (handlers[i].type == type) {
                switch (handlers[i].handler(f, context, error)) {
                case IffVerdict::Stop:
                    stopped = true;
                    return true;
                case IffVerdict::Fail:
                    if (error.isEmpty())
                        error = "a form cannot be read";
                    return false;
                case IffVerdict::Continue:
                    break;
                }
                break;
            }
        for (size_t i = 0; i < nested.size() && !stopped; ++i)
            if (!group(nestedKinds[i], nested[i].first, nested[i].second, scope, depth + 1))
                return false;
        return true;
    }
};

} // namespace

// The result points into the form's own vectors and is valid only while they are unchanged. Of
// duplicates, the first is returned.
const IffChunk* iffFindChunk(const IffForm& form, uint32_t id) {
    for (const IffChunk& chunk : form.chunks)
        if (chunk.id == id)
            return &chunk;
    for (const IffChunk& chunk : form.properties)
        if (chunk.id == id)
            return &chunk;
    return nullptr;
}

bool iffWalk(const uint8_t* data, size_t size, const IffFormHandlerEntry* handlers,
             size_t handlerCount, void* context, ktString::CString& error) {
    Walker walker{data, handlers, handlerCount, context, error};
    // Twelve bytes are the least a group needs: 8 of header and 4 of type.
    if (!data || size < 12 || !isGroup(readId(data))) {
        if (error.isEmpty())
            error = "the file is not an IFF file";
        return false;
    }
    uint32_t id;
    size_t dataStart, dataEnd;
    if (!walker.chunkAt(0, size, id, dataStart, dataEnd))
        return false;
    return walker.group(id, dataStart, dataEnd, nullptr, 0);
}
