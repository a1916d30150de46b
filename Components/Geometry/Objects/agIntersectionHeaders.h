#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The result headers of the intersection algorithms, registered under
/// `AG_OB` so that they can be checked, compared, printed, drawn and freed
/// through the generic operations: curve/surface (`AG_XCS_HEADER`, class
/// 22), surface/surface curves (`AG_XSS_3D_HEADER`, 23), surface/surface
/// segments (`AG_XSS_HEADER`, 24) and face/face (`AG_XFF_HEADER`, 31). The
/// intersected objects are referenced, never owned; none has a stream form.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_xcs_header_register(AG_CLASS_RECORD** table);
AG_CLASS_RECORD** ag_xss_3d_header_register(AG_CLASS_RECORD** table);
AG_CLASS_RECORD** ag_xss_header_register(AG_CLASS_RECORD** table);
AG_CLASS_RECORD** ag_xff_header_register(AG_CLASS_RECORD** table);
