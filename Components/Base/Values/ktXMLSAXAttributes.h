#pragma once

#include "Components/Base/Utility/ktStringContainers.h"

#include <cstdint>

namespace ktXML {

/// The attributes of one start tag as the SAX reader hands them to a
/// content handler, valid only for the length of that call. Names arrive as
/// written (a prefix stays part of the name); handlers look values up with
/// `getValue` (uri, localName) and an empty uri.
class SAXAttributes {
public:
    virtual ~SAXAttributes();
    virtual int32_t getIndex(const ktString::IString& uri,
                             const ktString::IString& localName) const = 0;
    virtual int32_t getIndex(const ktString::IString& qName) const = 0;
    virtual int32_t getLength() const = 0;
    virtual ktString::IString getLocalName(int32_t index) const = 0;
    virtual ktString::IString getQName(int32_t index) const = 0;
    virtual ktString::IString getType(int32_t index) const = 0;
    virtual ktString::IString getType(const ktString::IString& uri,
                                      const ktString::IString& localName) const = 0;
    virtual ktString::IString getType(const ktString::IString& qName) const = 0;
    virtual ktString::IString getURI(int32_t index) const = 0;
    virtual ktString::IString getValue(int32_t index) const = 0;
    virtual ktString::IString getValue(const ktString::IString& uri,
                                       const ktString::IString& localName) const = 0;
    virtual ktString::IString getValue(const ktString::IString& qName) const = 0;
};

/// The reader's attribute list: names and values in document order.
/// Only the name, the value and the lookup by name ignoring case are
/// answered; the other queries give -1 or an empty text.
class SAXAttributesImpl : public SAXAttributes {
public:
    SAXAttributesImpl();
    ~SAXAttributesImpl() override;

    void add(const ktString::IString& name, const ktString::IString& value);

    /// -1.
    int32_t getIndex(const ktString::IString& uri,
                     const ktString::IString& localName) const override;
    int32_t getIndex(const ktString::IString& qName) const override;
    int32_t getLength() const override;
    /// The name, or an empty text outside 0 .. length - 1.
    ktString::IString getLocalName(int32_t index) const override;
    /// Empty texts.
    ktString::IString getQName(int32_t index) const override;
    ktString::IString getType(int32_t index) const override;
    ktString::IString getType(const ktString::IString& uri,
                              const ktString::IString& localName) const override;
    ktString::IString getType(const ktString::IString& qName) const override;
    ktString::IString getURI(int32_t index) const override;
    /// The value, or an empty text outside 0 .. length - 1.
    ktString::IString getValue(int32_t index) const override;
    /// With an empty uri, the value of the first attribute whose name equals
    /// localName ignoring case; an empty text when uri is not empty or
    /// nothing matches.
    ktString::IString getValue(const ktString::IString& uri,
                               const ktString::IString& localName) const override;
    /// Empty text.
    ktString::IString getValue(const ktString::IString& qName) const override;

private:
    ktIStringArray names_;
    ktIStringArray values_;
};

} // namespace ktXML
