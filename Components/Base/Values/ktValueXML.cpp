/*
 * Turns a tree of typed values into nested XML elements. writeValue finds the class by
 * dynamic_cast and calls itself for the entries of arrays and dictionaries, while images go to
 * numbered files beside the document. The context is shared by the whole recursion, so its counter
 * gives each image of one tree a different name. A failure at any depth is passed straight up,
 * leaving the elements opened so far unclosed.
 */
#include "Components/Base/Values/ktValueXML.h"

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/Base/Values/ktImageValue.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

namespace ktValueXML {

using ktString::IString;

namespace {

bool emptyElement(ktXML::XMLWriter& writer, const char16_t* name) {
    return writer.startElement(IString(name)) && writer.endElement();
}

bool writeImage(ktXML::XMLWriter& writer, SideFileContext& context, const ktImageValue& value) {
    IString path, name;
    sideFileName(context, IString(u"tif"), path, name);
    // The attribute holds the bare name, not the full path: the reader joins it to its own folder
    // and refuses names that are not bare.
    if (!writer.startElement(IString(u"image")) || !writer.attribute(IString(u"path"), name) ||
        !writer.endElement())
        return false;
    ktImageFileService* service = ktImageFileService::installed();
    // Without an installed service or an image the answer is false, though the element is already
    // written.
    return service && value.image() &&
           service->writeImage(value.image(), path, ktString::CString("TIFF"), 0);
}

} // namespace

void sideFileName(SideFileContext& context, const IString& extension, IString& path,
                  IString& name) {
    // Raised before use, so a context starting at 0 names its first TIFF "00000001.tif".
    ++context.count;
    name.format(u"%08d.%S", context.count, extension.asWChar());
    path = ktOS::joinPath(context.folder, name);
}

bool writeValue(ktXML::XMLWriter& writer, SideFileContext& context, const ktValue* value) {
    if (!value)
        return emptyElement(writer, u"null");

    if (auto* text = dynamic_cast<const ktStringValue*>(value))
        return writer.textElement(IString(u"string"), text->text());

    if (auto* number = dynamic_cast<const ktNumberValue*>(value)) {
        switch (number->kind()) {
        case ktNumberValue::Boolean:
            // A boolean is carried by the element name alone, with no text.
            return emptyElement(writer, number->asBool() ? u"true" : u"false");
        case ktNumberValue::Real:
            return writer.textElement(IString(u"real"), number->toString());
        case ktNumberValue::Signed:
        case ktNumberValue::Unsigned:
            return writer.textElement(IString(u"integer"), number->toString());
        }
        return false;
    }

    if (auto* array = dynamic_cast<const ktArray*>(value)) {
        if (!writer.startElement(IString(u"array")))
            return false;
        // Null entries are written as "null" elements, so later entries keep their positions.
        for (int32_t i = 0; i < array->count(); ++i)
            if (!writeValue(writer, context, array->get(i)))
                return false;
        return writer.endElement();
    }

    if (auto* dict = dynamic_cast<const ktDictionary*>(value)) {
        if (!writer.startElement(IString(u"dict")))
            return false;
        ktDictionary::Iterator it(*dict);
        IString key;
        ktValue* entry = nullptr;
        // The key goes directly before its value, the order in which the reader's states expect
        // them.
        while (it.next(key, entry))
            if (!writer.textElement(IString(u"key"), key) || !writeValue(writer, context, entry))
                return false;
        return writer.endElement();
    }

    if (auto* image = dynamic_cast<const ktImageValue*>(value))
        return writeImage(writer, context, *image);

    return false;
}

} // namespace ktValueXML
