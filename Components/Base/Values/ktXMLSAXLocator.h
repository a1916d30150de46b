#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

namespace ktXML {

/// Where the SAX reader stands in its input, for messages: valid only
/// during the call that receives it.
class SAXLocator {
public:
    virtual ~SAXLocator();
    virtual int32_t getColumnNumber() const = 0;
    virtual int32_t getLineNumber() const = 0;
    virtual ktString::IString getPublicId() const = 0;
    /// The file name of a file parse; empty for a text parse.
    virtual ktString::IString getSystemId() const = 0;
};

} // namespace ktXML
