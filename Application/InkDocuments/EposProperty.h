#pragma once

namespace Epos {

/// A member value of the pen-ink classes. Assignment from another property
/// copies the value only when the two differ, so a type whose equality
/// ignores part of its state (a point compares x, y and z only) keeps that
/// part.
/// Threads: a value; one thread at a time.
template <class T> class Property {
public:
    Property() : value_() {}
    Property(const T& value) : value_(value) {}
    Property(const Property& other) : value_(other.value_) {}
    virtual ~Property() = default;

    Property& operator=(const Property& other) {
        if (this != &other && !(*this == other))
            value_ = other.value_;
        return *this;
    }
    virtual bool operator==(const Property& other) const { return value_ == other.value_; }

    const T& get() const { return value_; }
    T& ref() { return value_; }
    void set(const T& value) { value_ = value; }

private:
    T value_;
};

} // namespace Epos
