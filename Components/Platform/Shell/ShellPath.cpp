#include "Components/Platform/Shell/ShellPath.h"

LPWSTR PathFindExtensionW(LPCWSTR path) {
    if (!path)
        return nullptr;
    LPCWSTR dot = nullptr;
    LPCWSTR p = path;
    for (; *p; ++p) {
        if (*p == u'/' || *p == u'\\')
            dot = nullptr;
        else if (*p == u'.')
            dot = p;
        else if (*p == u' ')
            dot = nullptr; // a blank ends what could have been an extension
    }
    return const_cast<LPWSTR>(dot ? dot : p);
}
