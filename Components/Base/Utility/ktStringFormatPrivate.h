#pragma once

#include <cstdarg>
#include <string>

/// The formatting engine behind the bounded helpers and the string classes'
/// `format`: appends the formatted text to out. Returns false, with out
/// unspecified, when the format is bad or the text would pass INT_MAX
/// characters.
namespace ktString::formatting {

bool appendFormatV(std::string& out, const char* format, va_list args);
bool appendFormatV(std::u16string& out, const char16_t* format, va_list args);

} // namespace ktString::formatting
