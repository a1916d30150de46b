/*
 * Pairs a numeric code with a heap-allocated message that each object owns alone, a null pointer
 * meaning no message. The formatting constructors and the variadic helpers all end in setMessage,
 * which replaces the text, while both assignments build a temporary and swap with it, so the old
 * message is freed when that temporary dies.
 */
#include "Components/Base/Utility/ktUtilError.h"

#include <utility>

namespace ktUtil {

Error::Error(const Error& other)
    : code_(other.code_),
      message_(other.message_ ? new ktString::IString(*other.message_) : nullptr) {}

Error::Error(int32_t code, const ktString::IString& message)
    : code_(code), message_(new ktString::IString(message)) {}

Error::Error(int32_t code, const char* format, va_list args) : code_(code) {
    setMessage(format, args);
}

Error::Error(int32_t code, const char16_t* format, va_list args) : code_(code) {
    setMessage(format, args);
}

Error::~Error() {
    delete message_;
}

Error& Error::operator=(const Error& other) {
    // If allocating the copy throws, this object is still unchanged.
    Error copy(other);
    swap(copy);
    return *this;
}

Error& Error::operator=(Error&& other) noexcept {
    // The source keeps its code but loses its message; moving an error onto itself gets the
    // message back through the swap.
    Error moved(std::move(other));
    swap(moved);
    return *this;
}

void Error::swap(Error& other) noexcept {
    if (this == &other)
        return;
    std::swap(code_, other.code_);
    std::swap(message_, other.message_);
}

void Error::setMessage(const char* format, va_list args) {
    // The old text is freed before formatting, so no argument may point into it.
    delete message_;
    message_ = nullptr;
    if (!format || !*format)
        return;
    message_ = new ktString::IString;
    // A failed format leaves the new message empty rather than stale.
    if (message_->vformat(format, args) == ktString::String::npos)
        message_->assign(static_cast<const char16_t*>(nullptr));
}

void Error::setMessage(const char16_t* format, va_list args) {
    delete message_;
    message_ = nullptr;
    if (!format || !*format)
        return;
    message_ = new ktString::IString;
    if (message_->vformat(format, args) == ktString::String::npos)
        message_->assign(static_cast<const char16_t*>(nullptr));
}

void Error::setMessageArgs(const char* format, ...) {
    va_list args;
    va_start(args, format);
    setMessage(format, args);
    va_end(args);
}

void Error::setMessageArgs(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    setMessage(format, args);
    va_end(args);
}

const char* Error::messageAsChar() const {
    return message_ ? message_->asChar() : "";
}

bool Error::operator==(const Error& other) const {
    if (code_ != other.code_)
        return false;
    // Past this test both pointers are set, so the comparison may dereference them.
    if (!message_ || !other.message_)
        return !message_ && !other.message_;
    return message_->compare(*other.message_) == 0;
}

} // namespace ktUtil
