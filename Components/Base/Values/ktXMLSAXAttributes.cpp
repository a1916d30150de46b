/*
 * Keeps the attributes of a start tag in two parallel arrays, where one index addresses a name and
 * its value. add fills both, and the lookups by index or by name hand back copies. The remaining
 * queries give fixed answers, so they cannot show whether an attribute exists.
 */
#include "Components/Base/Values/ktXMLSAXAttributes.h"

#include "Components/Base/Values/ktXMLConversions.h"

namespace ktXML {

using ktString::IString;

SAXAttributes::~SAXAttributes() = default;

SAXAttributesImpl::SAXAttributesImpl() = default;
SAXAttributesImpl::~SAXAttributesImpl() = default;

void SAXAttributesImpl::add(const IString& name, const IString& value) {
    // Both arrays must grow together: the lookup by name applies an index found in names_ to
    // values_ without checking it again.
    names_.pushBack(name);
    values_.pushBack(value);
}

int32_t SAXAttributesImpl::getIndex(const IString&, const IString&) const {
    return -1;
}

int32_t SAXAttributesImpl::getIndex(const IString&) const {
    return -1;
}

int32_t SAXAttributesImpl::getLength() const {
    return names_.size();
}

IString SAXAttributesImpl::getLocalName(int32_t index) const {
    return index >= 0 && index < names_.size() ? names_[index] : IString();
}

IString SAXAttributesImpl::getQName(int32_t) const {
    return IString();
}

IString SAXAttributesImpl::getType(int32_t) const {
    return IString();
}

IString SAXAttributesImpl::getType(const IString&, const IString&) const {
    return IString();
}

IString SAXAttributesImpl::getType(const IString&) const {
    return IString();
}

IString SAXAttributesImpl::getURI(int32_t) const {
    return IString();
}

IString SAXAttributesImpl::getValue(int32_t index) const {
    return index >= 0 && index < values_.size() ? values_[index] : IString();
}

IString SAXAttributesImpl::getValue(const IString& uri, const IString& localName) const {
    if (!uri.isEmpty())
        return IString();
    // After adding A=1 and then a=2, looking up "a" gives 1.
    for (int32_t i = 0; i < names_.size(); ++i)
        if (equalsIgnoreCase(names_[i], localName))
            return values_[i];
    // An attribute present with an empty value gives this same result.
    return IString();
}

IString SAXAttributesImpl::getValue(const IString&) const {
    return IString();
}

} // namespace ktXML
