#pragma once

#include <string>

class TiXmlDocument;

namespace Epos {

/// Loads an XML file into the document as TinyXML would (encoding from the
/// byte-order mark or the declaration), refusing files nested deeper than
/// the pen-ink formats ever are, whose parse would exhaust the stack. False
/// when the file cannot be read or is not well-formed.
bool loadXmlFile(TiXmlDocument& document, const std::string& path);

/// Saves the document through a temporary file that replaces the target
/// only once it is complete.
bool saveXmlFile(const TiXmlDocument& document, const std::string& path);

} // namespace Epos
