/*
 * Holds only the cloud service base's destructor; the default answers are inline in the header.
 */
#include "Application/Shell/TpCloudService.h"

TpCloudService::~TpCloudService() = default;
