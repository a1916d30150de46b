#pragma once

#include <string>
#include <vector>

/// An instance name and the list of type names an object answers to: the
/// image generators and the paint undo records list the names of their
/// class chain here and are told apart by hasType. Names are kept to their
/// first 127 bytes.
/// Threads: one thread at a time.
class IdList {
public:
    static constexpr std::size_t kMaxNameBytes = 127;

    /// A null name is kept as the empty name.
    explicit IdList(const char* name);

    /// Appends a copy of the name to the type list (a null name is ignored).
    void addType(const char* name);
    /// True when an entry of the type list equals the name byte for byte;
    /// false for a null name.
    bool hasType(const char* name) const;

    const char* name() const { return name_.c_str(); }
    std::size_t typeCount() const { return types_.size(); }

private:
    std::string name_;
    std::vector<std::string> types_;
};
