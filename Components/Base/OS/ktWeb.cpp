/*
 * Keeps the URL and the body length for the derived class.
 */
#include "Components/Base/OS/ktWeb.h"

ktWeb::ktWeb(const ktString::IString& url) : url_(url) {}

ktWeb::~ktWeb() = default;

int32_t ktWeb::contentLength() const {
    return contentLength_;
}
