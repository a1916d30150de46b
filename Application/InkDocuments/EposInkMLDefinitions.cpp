/*
 * Reads and writes the definitions of an ink file: trace formats with their channels, brushes, and
 * contexts that tie a format to a brush. In memory a context points at its format and brush; in
 * the file it names them by "#" and id. Formats and brushes are therefore read before the
 * contexts, which look them up. A faulty channel, format or brush is skipped, while a faulty
 * context ends the read with false and leaves earlier entries in place. The pointers made here
 * refer into the object's own collections, so those elements must not move while a context uses
 * them.
 */
#include "Application/InkDocuments/EposInkMLDefinitions.h"

#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/EposXml.h"

#include <tinyxml.h>

#include <cstring>

namespace Epos {

// Indexed by the channel type's value when writing and cast back to it when reading, so the order
// must match the enum. The match is case-sensitive.
const char* const channelTypeNames[3] = {"INTEGER", "DECIMAL", "BOOLEAN"};

namespace {

const char* eposFlagText(bool on) {
    return on ? "True" : "False";
}

// Two spellings count as true; other text, such as "TRUE" or "1", reads as false.
bool eposFlagOf(const std::string& text) {
    return text == "True" || text == "true";
}

void eposLogDefinitions(const char* message, int32_t level) {
    log("InkMLDefinitions", "DeSerialize", message, level);
}

/// The id a reference names: the text after its leading "#".
bool eposReferenceId(const char* reference, std::string& id) {
    // "#pen1" gives "pen1", and a bare "#" gives the empty id, which is accepted. On false, `id`
    // is left as it was.
    if (!reference || reference[0] != '#')
        return false;
    id = reference + 1;
    return true;
}

} // namespace

// Brush ------------------------------------------------------------------------------------

Brush::Brush() : IXmlSerializable("brush") {}

Brush::Brush(const std::string& brushId, const std::string& c, unsigned int w, unsigned int h,
             unsigned int t, bool aa, bool fit, bool ignore, const std::string& tip)
    : IXmlSerializable("brush"), color(c), width(w), height(h), transparency(t), antialiased(aa),
      fittocurve(fit), ignorePressure(ignore), pentip(tip), id(brushId) {}

Brush::Brush(const Brush& other) = default;
Brush& Brush::operator=(const Brush& other) = default;

bool Brush::Serialize(TiXmlElement* parent) {
    TiXmlElement* brush = appendSerializableElement(*this, parent);
    if (!brush)
        return false;
    brush->SetAttribute("id", id);
    // Only the id is an attribute of the brush; its properties become child elements of this one,
    // and DeSerialize looks for them there.
    TiXmlElement* annotation = addChildElement(brush, std::string("annotationXML"));
    addTextElement(annotation, std::string("color"), color.get());
    addTextElement(annotation, std::string("width"), std::to_string(width.get()));
    addTextElement(annotation, std::string("height"), std::to_string(height.get()));
    addTextElement(annotation, std::string("transparency"), std::to_string(transparency.get()));
    addTextElement(annotation, std::string("antialiased"), eposFlagText(antialiased.get()));
    addTextElement(annotation, std::string("fittocurve"), eposFlagText(fittocurve.get()));
    addTextElement(annotation, std::string("ignorePressure"), eposFlagText(ignorePressure.get()));
    addTextElement(annotation, std::string("pentip"), pentip.get());
    return true;
}

bool Brush::DeSerialize(TiXmlElement* element) {
    const char* brushId = element ? element->Attribute("id") : nullptr;
    if (!brushId)
        return false;
    id = brushId;
    TiXmlElement* annotation = element->FirstChildElement("annotationXML");
    // The id is already set at this point, so a failed read leaves a half-filled brush;
    // InkMLDefinitions drops it.
    if (!annotation)
        return false;
    color.set(childText(annotation, "color"));
    width.set(unsigned(toInt(childText(annotation, "width").c_str())));
    height.set(unsigned(toInt(childText(annotation, "height").c_str())));
    transparency.set(unsigned(toInt(childText(annotation, "transparency").c_str())));
    antialiased.set(eposFlagOf(childText(annotation, "antialiased")));
    fittocurve.set(eposFlagOf(childText(annotation, "fittocurve")));
    ignorePressure.set(eposFlagOf(childText(annotation, "ignorePressure")));
    pentip.set(childText(annotation, "pentip"));
    return true;
}

// Channel ------------------------------------------------------------------------------------

Channel::Channel() : IXmlSerializable("channel") {}

Channel::Channel(const std::string& n, Type t, long lo, long hi, const std::string& u)
    : IXmlSerializable("channel"), name(n), type(t), min(lo), max(hi), units(u) {}

Channel::Channel(const Channel& other) = default;
Channel& Channel::operator=(const Channel& other) = default;

bool Channel::Serialize(TiXmlElement* parent) {
    TiXmlElement* channel = appendSerializableElement(*this, parent);
    if (!channel)
        return false;
    channel->SetAttribute("name", name.get());
    // The type is written so that the channel reads back.
    const int t = int(type.get());
    // The range test guards the array index; a type outside 0 to 2 is written as "INTEGER".
    channel->SetAttribute("type", t >= 0 && t < 3 ? channelTypeNames[t] : channelTypeNames[0]);
    channel->SetAttribute("min", std::to_string(min.get()));
    channel->SetAttribute("max", std::to_string(max.get()));
    channel->SetAttribute("units", units.get());
    return true;
}

bool Channel::DeSerialize(TiXmlElement* element) {
    if (!element)
        return false;
    // The five attributes are required and stored one after another, so a false return can leave
    // the earlier ones set. TraceFormat drops such a channel.
    const char* value = element->Attribute("name");
    if (!value)
        return false;
    name.set(value);
    if (!(value = element->Attribute("type")))
        return false;
    // An unknown word leaves the type unchanged and does not fail the read.
    for (int t = 0; t < 3; ++t)
        if (std::strcmp(value, channelTypeNames[t]) == 0)
            type.set(Type(t));
    if (!(value = element->Attribute("min")))
        return false;
    min.set(toInt(value));
    if (!(value = element->Attribute("max")))
        return false;
    max.set(toInt(value));
    if (!(value = element->Attribute("units")))
        return false;
    units.set(value);
    return true;
}

// Trace formats
// ------------------------------------------------------------------------------------

TraceFormat::TraceFormat(const char* formatId)
    : IXmlSerializable("traceFormat"), id(formatId ? formatId : "") {}

TraceFormat::TraceFormat(const TraceFormat& other) = default;
TraceFormat& TraceFormat::operator=(const TraceFormat& other) = default;

bool TraceFormat::Serialize(TiXmlElement* parent) {
    TiXmlElement* format = appendSerializableElement(*this, parent);
    if (!format)
        return false;
    format->SetAttribute("id", id);
    for (Channel& channel : channels)
        channel.Serialize(format);
    return true;
}

bool TraceFormat::DeSerialize(TiXmlElement* element) {
    const char* formatId = element ? element->Attribute("id") : nullptr;
    if (!formatId) {
        log("TraceFormat", "DeSerialize", "failed to find id attribute in Trace format tag",
            WARNING);
        return false;
    }
    id = formatId;
    // Channels join those already held: reading into a DefaultTraceFormat would keep its six
    // built-in ones in front.
    for (TiXmlElement* e : childElements(element, "channel")) {
        Channel channel;
        if (channel.DeSerialize(e))
            channels.push_back(channel);
    }
    return true;
}

DefaultTraceFormat::DefaultTraceFormat() : TraceFormat("default") {
    // Limits count in the given unit: -3000 to 3000 at 0.1mm spans 300 mm to either side of zero.
    channels.emplace_back("X", Channel::DECIMAL, -3000L, 3000L, "0.1mm");
    channels.emplace_back("Y", Channel::DECIMAL, 0L, 6000L, "0.1mm");
    channels.emplace_back("Pressure", Channel::DECIMAL, 0L, 10000L, "none");
    channels.emplace_back("xtilt", Channel::INTEGER, -127L, 128L, "none");
    channels.emplace_back("ytilt", Channel::DECIMAL, -127L, 128L, "none");
    channels.emplace_back("timestamp", Channel::DECIMAL, 0L, 128L, "0.1sec");
}

// Either pointer may be null; Serialize then leaves out the matching reference.
TraceContext::TraceContext(const std::string& contextId, TraceFormat* format, Brush* b)
    : traceFormat(format), brush(b), id(contextId) {}

// Definitions ------------------------------------------------------------------------------------

InkMLDefinitions::InkMLDefinitions() : IXmlSerializable("definitions") {}

// With duplicate ids the first brush wins. The result points into the collection itself and is not
// a copy.
Brush* InkMLDefinitions::findBrush(const std::string& brushId) {
    for (Brush& b : brushes)
        if (b.id == brushId)
            return &b;
    return nullptr;
}

TraceFormat* InkMLDefinitions::findTraceFormat(const std::string& formatId) {
    for (TraceFormat& f : traceFormats)
        if (f.id == formatId)
            return &f;
    return nullptr;
}

bool InkMLDefinitions::Serialize(TiXmlElement* parent) {
    TiXmlElement* definitions = appendSerializableElement(*this, parent);
    if (!definitions)
        return false;
    // The reader collects children by tag name in separate passes, so it does not depend on the
    // order written here.
    for (TraceFormat& format : traceFormats)
        format.Serialize(definitions);
    for (Brush& brush : brushes)
        brush.Serialize(definitions);
    for (TraceContext& context : contexts) {
        TiXmlElement* e = addChildElement(definitions, std::string("context"));
        // Always written, also when empty: the reader refuses a context
        // without one, and an empty id is one a trace can name ("#").
        e->SetAttribute("id", context.id);
        // A brush with id "pen1" is written as "#pen1", the form that eposReferenceId takes apart
        // again.
        if (Brush* brush = context.brush.get())
            e->SetAttribute("brushRef", "#" + brush->id);
        if (TraceFormat* format = context.traceFormat.get())
            e->SetAttribute("traceFormatRef", "#" + format->id);
    }
    return true;
}

bool InkMLDefinitions::DeSerialize(TiXmlElement* element) {
    if (!element)
        return false;
    // Entries are added to those already present. In a DefaultInkMLDefinitions the built-in format
    // comes first, so a context naming "#default" gets that one even if the file brings its own.
    for (TiXmlElement* e : childElements(element, "traceFormat")) {
        TraceFormat format;
        if (format.DeSerialize(e))
            traceFormats.push_back(format);
    }
    for (TiXmlElement* e : childElements(element, "brush")) {
        Brush brush;
        if (brush.DeSerialize(e))
            brushes.push_back(brush);
    }
    // Both collections are complete by now and nothing more is added to them in this call, so the
    // addresses found below are taken after the last insertion.
    for (TiXmlElement* e : childElements(element, "context")) {
        const char* contextId = e->Attribute("id");
        if (!contextId) {
            eposLogDefinitions("failed to find id attbiute for trace context", WARNING);
            return false;
        }
        // A context may leave out either reference: it then has no brush,
        // resp. no trace format.
        const char* brushRef = e->Attribute("brushRef");
        const char* formatRef = e->Attribute("traceFormatRef");
        std::string brushId, formatId;
        // A missing reference is allowed, but one without the leading "#" ends the read.
        if (brushRef && !eposReferenceId(brushRef, brushId)) {
            eposLogDefinitions("invalid brushRef value found", SEVERE);
            return false;
        }
        if (formatRef && !eposReferenceId(formatRef, formatId)) {
            eposLogDefinitions("invalid traceFormatRef value found", SEVERE);
            return false;
        }
        Brush* brush = nullptr;
        // A brush skipped above, for example for lack of an annotationXML element, is missing here
        // too and makes the context that names it fail.
        if (brushRef && !(brush = findBrush(brushId))) {
            eposLogDefinitions(("failed to find brush ref id, " + brushId).c_str(), SEVERE);
            return false;
        }
        TraceFormat* format = nullptr;
        if (formatRef && !(format = findTraceFormat(formatId))) {
            eposLogDefinitions(("failed to find trace format ref id,  " + formatId).c_str(),
                               SEVERE);
            return false;
        }
        // Reached once each given reference has been resolved; a null pointer here means that the
        // context left the reference out.
        contexts.emplace_back(contextId, format, brush);
    }
    return true;
}

// The format goes in first because the context needs the address of the stored element; the
// temporary is gone after its statement. The context has no brush, so it is written without a
// brushRef.
DefaultInkMLDefinitions::DefaultInkMLDefinitions() {
    traceFormats.push_back(DefaultTraceFormat());
    contexts.emplace_back("default-context", &traceFormats.back(), nullptr);
}

} // namespace Epos
