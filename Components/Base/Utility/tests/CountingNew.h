#pragma once

/// Counts the global operator new calls of the current thread while an
/// instance lives. The test binary replaces the global allocation functions
/// with plain pass-throughs to malloc and free that only count; nothing else
/// changes for the other tests of the binary.
class CountingNew {
public:
    CountingNew();
    ~CountingNew();
    CountingNew(const CountingNew&) = delete;
    CountingNew& operator=(const CountingNew&) = delete;

    long allocations() const;
};
