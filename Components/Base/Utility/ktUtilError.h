#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdarg>
#include <cstdint>

namespace ktUtil {

/// Outcome of a file, directory, process, thread, lock or condition
/// operation, returned by value: a code (0 = success, any other value a
/// failure whose meaning belongs to the producer) and an optional message.
/// Copies never share the message. Formats follow the string classes'
/// rules (%S a UTF-16 text, %s an 8-bit text, in 8-bit and wide formats).
/// Threads: a value is used by one thread at a time.
class [[nodiscard]] Error {
public:
    /// Success: code 0, no message.
    Error() = default;
    Error(const Error& other);
    Error(Error&& other) noexcept : code_(other.code_), message_(other.message_) {
        other.message_ = nullptr;
    }
    /// The code and a copy of the message (an empty message is still one).
    Error(int32_t code, const ktString::IString& message);
    /// The code and a message formatted by setMessage.
    template <class... Args> Error(int32_t code, const char* format, Args... args) : code_(code) {
        static_assert(ktString::formatArgumentsOk<Args...>, "format arguments must be scalars");
        setMessageArgs(format, args...);
    }
    template <class... Args>
    Error(int32_t code, const char16_t* format, Args... args) : code_(code) {
        static_assert(ktString::formatArgumentsOk<Args...>, "format arguments must be scalars");
        setMessageArgs(format, args...);
    }
    Error(int32_t code, const char* format, va_list args);
    Error(int32_t code, const char16_t* format, va_list args);
    virtual ~Error();

    /// Copy-and-swap: self-assignment keeps the value.
    Error& operator=(const Error& other);
    Error& operator=(Error&& other) noexcept;
    void swap(Error& other) noexcept;

    /// A null or empty format removes the message; otherwise a new message
    /// receives the formatted text (empty when formatting fails or produces
    /// nothing).
    void setMessage(const char* format, va_list args);
    void setMessage(const char16_t* format, va_list args);

    int32_t code() const { return code_; }
    bool isError() const { return code_ != 0; }
    /// The message (null when there is none).
    const ktString::IString* message() const { return message_; }
    /// The message in encoding 0, or "" when there is none; valid while the
    /// error lives unchanged.
    const char* messageAsChar() const;

    /// Equal codes, and either no message on both sides or messages that
    /// compare equal; a message never equals an absent one.
    bool operator==(const Error& other) const;
    bool operator!=(const Error& other) const { return !(*this == other); }

private:
    void setMessageArgs(const char* format, ...);
    void setMessageArgs(const char16_t* format, ...);

    int32_t code_ = 0;
    ktString::IString* message_ = nullptr;
};

inline void swap(Error& a, Error& b) noexcept {
    a.swap(b);
}

} // namespace ktUtil
