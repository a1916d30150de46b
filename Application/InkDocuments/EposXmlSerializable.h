#pragma once

#include <string>

class TiXmlElement;

namespace Epos {

/// An object that writes itself as one XML element and reads itself back.
class IXmlSerializable {
public:
    explicit IXmlSerializable(const std::string& elementName) : elementName_(elementName) {}
    virtual ~IXmlSerializable() = default;

    /// Appends this object as a child element of `parent`.
    virtual bool Serialize(TiXmlElement* parent) = 0;
    /// Reads this object from its element.
    virtual bool DeSerialize(TiXmlElement* element) = 0;
    std::string elementName() const { return elementName_; }

protected:
    IXmlSerializable(const IXmlSerializable&) = default;
    IXmlSerializable& operator=(const IXmlSerializable&) = default;

private:
    std::string elementName_;
};

} // namespace Epos
