#pragma once

#include "Components/Base/Values/ktValue.h"

/// A text value. Threads: see ktValue.
class ktStringValue : public ktValue {
public:
    /// Copies the text.
    explicit ktStringValue(const ktString::IString& text);
    ~ktStringValue() override;

    /// A copy of the text.
    ktString::IString toString() const override;
    const ktString::IString& text() const { return text_; }

private:
    ktString::IString text_;
};
