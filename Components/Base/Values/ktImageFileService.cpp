/*
 * Holds the pointer to the installed image file service without owning it; a destroyed service
 * withdraws itself only if still current.
 */
#include "Components/Base/Values/ktImageFileService.h"

namespace {

ktImageFileService* currentService = nullptr;

} // namespace

ktImageFileService::~ktImageFileService() {
    if (currentService == this)
        currentService = nullptr;
}

ktImageFileService* ktImageFileService::installed() {
    return currentService;
}

void ktImageFileService::install(ktImageFileService* service) {
    currentService = service;
}
