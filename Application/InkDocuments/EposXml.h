#pragma once

#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;

/// Thin helpers over the TinyXML document model shared by the pen-ink
/// readers and writers, and the two query forms they need: the child
/// elements of a name, and the first text of an element of a name near a
/// base element (`childText`).
/// Threads: any; the nodes belong to the caller.
namespace Epos {

class IXmlSerializable;

/// A new element of the name, appended as the parent's last child.
TiXmlElement* addChildElement(TiXmlNode* parent, const std::string& name);
TiXmlElement* addChildElement(TiXmlNode* parent, const std::u16string& name);
/// The same, holding one text node with the text.
TiXmlElement* addTextElement(TiXmlNode* parent, const std::string& name, const std::string& text);
TiXmlElement* addTextElement(TiXmlNode* parent, const std::u16string& name,
                             const std::u16string& text);
/// An element named by the object's `elementName`, appended to the parent.
TiXmlElement* appendSerializableElement(const IXmlSerializable& object, TiXmlNode* parent);

/// The child elements of the context element that have the name, in
/// document order.
std::vector<TiXmlElement*> childElements(TiXmlElement* context, const char* name);

/// The first text of an element of the name, searched where the pen-ink
/// files have always been searched: among the children of the base
/// element's parent and everywhere below the base element, counting only
/// elements that are the first of the name under their own parent, in
/// document order. The empty text when none has a text.
std::string childText(TiXmlElement* base, const std::string& name);

/// The node and everything below it as text (indent of four blanks, "\n"
/// line breaks, "&#x0A;" turned back into line breaks). Always true.
bool nodeToString(const TiXmlNode* node, std::string& out, const char* encoding = "UTF-8");

/// The text without its document type declaration (up to the ">" that
/// balances its "<").
std::string stripDoctype(const std::string& text);

std::string intToString(int value);
/// The leading decimal integer of the text (blanks skipped, a sign, digits
/// up to the first other character; out-of-range values saturate); 0 for
/// null or text without digits.
int toInt(const char* text);
/// Appends every maximal run of non-delimiter characters, in order.
void splitString(const std::string& text, std::vector<std::string>& out, const char* delimiters);

} // namespace Epos
