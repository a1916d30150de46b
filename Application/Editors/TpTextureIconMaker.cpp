#include "Application/Editors/TpTextureIconMaker.h"

#include "Components/Base/OS/ktOSUuid.h"

using ktString::IString;

namespace {

bool systemTextureUuid(IString& text) {
    ktOS::Uuid uuid;
    if (!uuid.generate())
        return false;
    text.assign(uuid.toString(), ktString::UTF8);
    return true;
}

TextureUuidSource& textureUuidSource() {
    static TextureUuidSource source = &systemTextureUuid;
    return source;
}

} // namespace

void setTextureUuidSource(TextureUuidSource source) {
    textureUuidSource() = source ? source : &systemTextureUuid;
}

IString newCustomTextureName() {
    IString name;
    if (!textureUuidSource()(name) || name.isEmpty())
        return IString(u"DIY.tif");
    name.append(u".tif");
    return name;
}
