/*
 * Gives toolkit objects their message broadcasting, live count and dump line. A message built from
 * a cause and a kind goes through the virtual notify(Message&) to the listeners. forwardFrom hooks
 * passOn to a source, and passOn wraps the source's message as the cause of a new one, so
 * receivers can follow the chain back.
 */
#include "Components/UI/ktUIEntity.h"

#include "Components/UI/ktUIDumpFile.h"
#include "Components/UI/ktUIMessage.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace ktUI {

namespace {

int32_t gLiveEntities = 0;

} // namespace

Entity::Entity() {
    ++gLiveEntities;
}

Entity::~Entity() {
    // Subclass destructors have already run here, so a listener may use the pointer only as an
    // Entity. The live count still includes it.
    destroyed.emit(this);
    --gLiveEntities;
    connections.disconnectAll();
    messages.disconnectAll();
    destroyed.disconnectAll();
}

void Entity::notify(Message& message) {
    messages.emit(message);
}

void Entity::notify(Message* cause, int kind) {
    // The message lives on the stack and ends with this call; listeners must not keep its address.
    Message message(this, cause, kind);
    notify(message);
}

bool Entity::dump(DumpFile& file, int indent, const char* label) {
    const int line = file.lineOf(this);
    const ktString::CString name = typeName();
    const ktString::CString address = DumpFile::addressText(this);
    if (line < 0) {
        if (label)
            file.print(indent, "entity %s \"%s\" (refs = %d, ptr = %s)\n", name.asChar(), label,
                       refCount(), address.asChar());
        else
            file.print(indent, "entity %s (refs = %d, ptr = %s)\n", name.asChar(), refCount(),
                       address.asChar());
        return true;
    }
    if (label)
        file.print(indent, "entity %s \"%s\" (refs = %d, ptr = %s) written on line %d\n",
                   name.asChar(), label, refCount(), address.asChar(), line);
    else
        file.print(indent, "entity %s (refs = %d, ptr = %s) written on line %d\n", name.asChar(),
                   refCount(), address.asChar(), line);
    return false;
}

void Entity::forwardFrom(Entity* source) {
    if (source)
        source->connectMessages(this, &Entity::passOn);
}

void Entity::passOn(Message& message) {
    notify(&message, MessageKind::Forward);
}

ktString::CString Entity::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    ktString::CString name(status == 0 && readable ? readable : mangled);
    // __cxa_demangle allocates with malloc, and free accepts the null it returns on failure.
    std::free(readable);
    return name;
}

int32_t Entity::liveCount() {
    return gLiveEntities;
}

} // namespace ktUI
