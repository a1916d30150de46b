#pragma once

/// Switches one category of the calling thread's C-library locale to "C"
/// for the life of the object, so that numbers are read and written with a
/// dot whatever the user's settings; the thread's previous locale is back
/// afterwards. Other threads are not affected.
///
/// Threads: any; the object must die on the thread that made it.
class ktCLocaleScope {
public:
    /// A category of <clocale> (LC_NUMERIC, ..., LC_ALL).
    explicit ktCLocaleScope(int category);
    ~ktCLocaleScope();
    ktCLocaleScope(const ktCLocaleScope&) = delete;
    ktCLocaleScope& operator=(const ktCLocaleScope&) = delete;

    int category() const { return category_; }

private:
    int category_;
    void* savedLocale_ = nullptr;
    void* scopeLocale_ = nullptr;
};
