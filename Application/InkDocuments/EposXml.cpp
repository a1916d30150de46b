/*
 * Builds, searches and prints TinyXML trees, and holds the small text conversions that go with
 * them. The adding functions funnel into one that links a new element under its parent; the UTF-16
 * forms convert to UTF-8 first, since the tree stores byte strings. The searches hand back
 * pointers into the caller's tree or copied text. Nothing here keeps state between calls.
 */
#include "Application/InkDocuments/EposXml.h"

#include "Application/InkDocuments/EposDualString.h"
#include "Application/InkDocuments/EposXmlSerializable.h"

#include <tinyxml.h>

#include <climits>
#include <cstring>

namespace Epos {

// The parent owns the new element once it is linked, so callers must not delete the returned
// pointer. A null parent creates nothing and yields null, which the other adding functions pass
// on.
TiXmlElement* addChildElement(TiXmlNode* parent, const std::string& name) {
    if (!parent)
        return nullptr;
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

TiXmlElement* addChildElement(TiXmlNode* parent, const std::u16string& name) {
    return addChildElement(parent, DualString::toUtf8(name));
}

TiXmlElement* addTextElement(TiXmlNode* parent, const std::string& name, const std::string& text) {
    TiXmlElement* element = addChildElement(parent, name);
    if (element)
        element->LinkEndChild(new TiXmlText(text));
    return element;
}

TiXmlElement* addTextElement(TiXmlNode* parent, const std::u16string& name,
                             const std::u16string& text) {
    return addTextElement(parent, DualString::toUtf8(name), DualString::toUtf8(text));
}

// Only the empty, named element is made here; filling it is left to the caller.
TiXmlElement* appendSerializableElement(const IXmlSerializable& object, TiXmlNode* parent) {
    return addChildElement(parent, object.elementName());
}

// The pointers are collected before the caller sees them, so adding or unlinking siblings while
// walking the result does not disturb the walk.
std::vector<TiXmlElement*> childElements(TiXmlElement* context, const char* name) {
    std::vector<TiXmlElement*> found;
    if (!context)
        return found;
    for (TiXmlElement* e = context->FirstChildElement(name); e; e = e->NextSiblingElement(name))
        found.push_back(e);
    return found;
}

namespace {

/// Whether the element is the first child element of its name under its
/// parent (the "[1]" of the query).
bool eposIsFirstOfName(const TiXmlElement* element) {
    // A later element of the same name never qualifies, even when the first one holds no text.
    const TiXmlNode* parent = element->Parent();
    return !parent || parent->FirstChildElement(element->Value()) == element;
}

/// The element's first text child, when it has one.
const char* eposFirstText(const TiXmlElement* element) {
    for (const TiXmlNode* n = element->FirstChild(); n; n = n->NextSibling())
        if (n->Type() == TiXmlNode::TINYXML_TEXT)
            return n->Value();
    return nullptr;
}

/// The first text among the candidates at and below `node`, in document
/// order.
const char* eposTextBelow(const TiXmlElement* node, const std::string& name) {
    // Depth first: an element is tried before its descendants, and those before its next sibling.
    // An element that matches but has no text of its own does not end the search.
    for (const TiXmlElement* c = node->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (name == c->Value() && eposIsFirstOfName(c))
            if (const char* text = eposFirstText(c))
                return text;
        if (const char* text = eposTextBelow(c, name))
            return text;
    }
    return nullptr;
}

} // namespace

std::string childText(TiXmlElement* base, const std::string& name) {
    if (!base)
        return std::string();
    TiXmlNode* parent = base->Parent();
    // Without a parent there are no siblings to look at, so only the subtree below the base
    // counts.
    if (!parent) {
        const char* text = eposTextBelow(base, name);
        return text ? text : "";
    }
    // The parent's children in order; below the base element its whole
    // subtree, which follows the base element in document order.
    for (TiXmlElement* c = parent->FirstChildElement(); c; c = c->NextSiblingElement()) {
        // The base element is itself one of these children and may match by its own name.
        if (name == c->Value() && eposIsFirstOfName(c))
            if (const char* text = eposFirstText(c))
                return text;
        if (c == base)
            if (const char* text = eposTextBelow(base, name))
                return text;
    }
    return std::string();
}

bool nodeToString(const TiXmlNode* node, std::string& out, const char*) {
    out.clear();
    if (!node)
        return true;
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    node->Accept(&printer);
    out = printer.Str();
    // TinyXML prints a line feed inside a value as this escape. Each search resumes one past the
    // line break just put in, so the shortened text is not scanned twice.
    const std::string escaped = "&#x0A;";
    for (size_t at = out.find(escaped); at != std::string::npos; at = out.find(escaped, at + 1))
        out.replace(at, escaped.size(), "\n");
    return true;
}

std::string stripDoctype(const std::string& text) {
    const std::string keyword = "<!DOCTYPE";
    const size_t start = text.find(keyword);
    if (start == std::string::npos)
        return text;
    // The declaration's own "<" is already counted. In "<!DOCTYPE a [<!ELEMENT b ANY>]><r/>" the
    // depth goes 1, 2, 1, 0, and "<r/>" is what remains.
    int depth = 1;
    size_t i = start + keyword.size() + 1;
    for (; i < text.size(); ++i) {
        if (text[i] == '<') {
            ++depth;
        } else if (text[i] == '>' && --depth == 0) {
            break;
        }
    }
    std::string result = text.substr(0, start);
    // When no balancing ">" is found, everything from the declaration on is dropped.
    if (i < text.size())
        result += text.substr(i + 1);
    return result;
}

std::string intToString(int value) {
    return std::to_string(value);
}

int toInt(const char* text) {
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // The cap is one above INT_MAX so that "-2147483648" still converts exactly, while
        // "2147483648" is brought down to INT_MAX below. Capping at each digit also keeps long
        // digit runs from overflowing the 64-bit value.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate, keep reading digits
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void splitString(const std::string& text, std::vector<std::string>& out, const char* delimiters) {
    size_t at = 0;
    while (at < text.size()) {
        // Leading, trailing and doubled delimiters give no empty pieces: ",a,,b" split at ","
        // appends "a" and "b". Earlier contents of the output stay.
        const size_t start = text.find_first_not_of(delimiters, at);
        if (start == std::string::npos)
            return;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        at = end;
    }
}

} // namespace Epos
