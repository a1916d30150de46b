#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktValueXMLSideFileContext.h"

class ktValue;

namespace ktXML {
class XMLWriter;
}

/// The key/value XML form of typed values: dictionaries ("dict" with "key"
/// elements), arrays ("array"), strings ("string"), integers ("integer"),
/// reals ("real"), booleans ("true", "false"), null ("null") and images
/// ("image" with a "path" attribute naming a TIFF side file), nested to any
/// depth. Element names are written in lower case and read ignoring case.
/// `ktValueXML::ContentHandler` reads the form back.
namespace ktValueXML {

/// Writes the value (null allowed) as one element tree at the writer's
/// current position. Images are saved as TIFF side files in the context's
/// folder through the installed image file service. False as soon as an
/// element cannot be written, an image cannot be saved, or a value is of no
/// known class.
bool writeValue(ktXML::XMLWriter& writer, SideFileContext& context, const ktValue* value);

/// Raises the context's counter and makes the next side-file name
/// ("%08d.<extension>") and its path in the context's folder.
void sideFileName(SideFileContext& context, const ktString::IString& extension,
                  ktString::IString& path, ktString::IString& name);

} // namespace ktValueXML
