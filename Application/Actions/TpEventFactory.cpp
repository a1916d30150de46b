/*
 * Turns a numeric type id into a new event object. The four classes of this layer are built by a
 * switch, and other ids are looked up in a process-wide map that registerEventClass fills, so such
 * an id has to be registered before create is asked for it.
 */
#include "Application/Actions/TpEventFactory.h"

#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/TpSelectEvent.h"
#include "Application/Actions/TpSimpleFloatEvent.h"

#include <map>
#include <new>

namespace {

// The map is built on the first call, so registering from another file's static initialiser does
// not depend on initialisation order.
std::map<uint16_t, TpEventFactory::Creator>& registeredClasses() {
    static std::map<uint16_t, TpEventFactory::Creator> classes;
    return classes;
}

bool isOwnTypeId(uint16_t typeId) {
    return typeId == TpScrollEvent::kTypeId || typeId == TpSelectEvent::kTypeId ||
           typeId == TpSimpleFloatEvent::kTypeId || typeId == TpPreviewDeltaEvent::kTypeId;
}

} // namespace

TpEventFactory::~TpEventFactory() = default;

// Null can mean an id nobody registered or, for this layer's own events, that the allocation
// failed, since they use the non-throwing new.
ktActionEvent* TpEventFactory::create(uint16_t typeId) {
    switch (typeId) {
    case TpScrollEvent::kTypeId:
        return new (std::nothrow) TpScrollEvent;
    case TpSelectEvent::kTypeId:
        return new (std::nothrow) TpSelectEvent;
    case TpSimpleFloatEvent::kTypeId:
        return new (std::nothrow) TpSimpleFloatEvent;
    case TpPreviewDeltaEvent::kTypeId:
        return new (std::nothrow) TpPreviewDeltaEvent;
    default:
        break;
    }
    auto found = registeredClasses().find(typeId);
    return found == registeredClasses().end() ? nullptr : found->second();
}

bool TpEventFactory::registerEventClass(uint16_t typeId, Creator creator) {
    // The switch in create runs before the map lookup, so an entry under one of these ids would
    // never be used.
    if (isOwnTypeId(typeId))
        return false;
    if (creator)
        registeredClasses()[typeId] = creator;
    else
        registeredClasses().erase(typeId);
    return true;
}

ktEventFactory& eventFactory() {
    static TpEventFactory factory;
    return factory;
}
