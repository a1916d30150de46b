/*
 * Builds a path inside the sandbox folder, which the platform class supplies, from the last part
 * of a given path.
 */
#include "Application/Shell/TpSandboxService.h"

using ktString::IString;

TpSandboxService::~TpSandboxService() = default;

IString TpSandboxService::sandboxPath(const IString& path) const {
    // Either separator counts, so "a/b\c.txt" keeps "c.txt"; a path without one is used whole.
    const uint32_t slash = path.findLastOf(IString(u"/\\"));
    IString result = sandboxFolder();
    result.append(u'/');
    result.append(slash == IString::npos ? path : path.substr(slash + 1));
    return result;
}
