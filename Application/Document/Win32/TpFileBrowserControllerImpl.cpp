/*
 * Gives file browsers their shared destructor and ignores the initial folder by default.
 */
#include "Application/Document/Win32/TpFileBrowserControllerImpl.h"

TpFileBrowserControllerImpl::~TpFileBrowserControllerImpl() = default;

void TpFileBrowserControllerImpl::setInitialFolder(const ktString::IString&) {}
