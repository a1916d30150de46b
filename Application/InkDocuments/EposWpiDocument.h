#pragma once

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposWpiPackets.h"

namespace Epos {

/// A pen-ink document read from a WPI recording, with the packets of the
/// file head kept as read.
class WpiDocument : public Document {
public:
    FileDescriptor descriptor;
    PhysicalParams physicalParams;
    FileDateTime date;
};

} // namespace Epos
