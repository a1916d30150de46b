#pragma once

#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Values/ktValue.h"

#include <cstdint>

class ktArray;
class ktNumberValue;

/// A map from text keys to values, keys unique and in the string order of
/// `IString` (UTF-16 unit order). Every non-null value holds one reference;
/// a key may hold null.
/// Threads: see ktValue.
class ktDictionary : public ktValue {
public:
    /// Walks the entries in key order. The dictionary must not change while
    /// an iterator walks it.
    class Iterator {
    public:
        explicit Iterator(const ktDictionary& dictionary);
        /// Copies the next key into `key` and gives its value (not
        /// referenced); false at the end.
        bool next(ktString::IString& key, ktValue*& value);

    private:
        const ktDictionary& dictionary_;
        ktIStringTreeMap<ktValue*>::iterator position_;
    };

    ktDictionary();
    /// Releases every value.
    ~ktDictionary() override;

    /// "ktDictionary <address> {<count> entries}".
    ktString::IString toString() const override;

    int32_t count() const { return entries_.size(); }
    /// The value under key, or null.
    ktValue* get(const ktString::IString& key) const;
    /// The value downcast; null when missing or of another class.
    ktArray* getArray(const ktString::IString& key) const;
    ktDictionary* getDictionary(const ktString::IString& key) const;
    ktNumberValue* getNumber(const ktString::IString& key) const;
    /// toString of the value under key, or an empty text when missing.
    ktString::IString getString(const ktString::IString& key) const;
    /// True when the key is present (its value may be null).
    bool contains(const ktString::IString& key) const { return entries_.contains(key); }

    /// References the new value first (when not null), releases the value
    /// the key held, then stores the new one (inserting the key when
    /// missing). Setting null stores a null entry.
    void set(const ktString::IString& key, ktValue* value);
    /// False when the key is missing; else releases its value and erases
    /// the entry.
    bool remove(const ktString::IString& key);
    /// Releases every value, then erases all entries.
    void clear();

private:
    ktIStringTreeMap<ktValue*> entries_;
};
