/*
 * Gives the abstract locator's virtual destructor its one definition.
 */
#include "Components/Base/Values/ktXMLSAXLocator.h"

namespace ktXML {

SAXLocator::~SAXLocator() = default;

} // namespace ktXML
