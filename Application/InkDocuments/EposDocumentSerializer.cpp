/*
 * Converts between the in-memory ink document and a TinyXML tree, with one serializer per level:
 * document, layer, stroke. Writing builds the whole tree first and saves it only after each layer
 * has succeeded, so a failing layer leaves the target file untouched. Reading loads the tree, lets
 * the definitions object read its part, then fills a local layer per trace group and appends it
 * once read. A cancel travels through atomic flags and the `current` pointer and is polled between
 * elements. The loaded flag is set last, so a read that stops early may leave layers in the
 * document without it.
 */
#include "Application/InkDocuments/EposDocumentSerializer.h"

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposDualString.h"
#include "Application/InkDocuments/EposInkMLDefinitions.h"
#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/EposXml.h"
#include "Application/InkDocuments/EposXmlFile.h"

#include <tinyxml.h>

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

namespace Epos {

namespace {

/// A coordinate in the written notation ("30.5", "1.23457e+06"), read the
/// same whatever the user's locale; 0 for text that is not a finite number.
double eposCoordinateOf(const std::string& piece) {
    const char* begin = piece.data();
    const char* end = begin + piece.size();
    // std::from_chars skips no leading blanks and refuses a plus sign, so both are stepped over
    // first; " +30.5" then reads as 30.5.
    while (begin < end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(begin, end, value);
    // Text such as "inf" or "nan" parses without an error code, hence the separate finite check.
    // Trailing characters are ignored: "12.5mm" gives 12.5.
    if (r.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

/// The annotation text of an element: its first child when that is text.
std::string eposAnnotationText(TiXmlElement* element) {
    TiXmlNode* first = element->FirstChild();
    return first && first->Type() == TiXmlNode::TINYXML_TEXT ? first->Value() : "";
}

void eposAppendAnnotations(TiXmlElement* parent,
                           const std::map<std::string, std::string>& annotations) {
    // The map yields its types in sorted order, so annotations are written by type and not in the
    // order they were added.
    for (const auto& [type, text] : annotations) {
        TiXmlElement* e = addTextElement(parent, std::string("annotation"), text);
        e->SetAttribute("type", type);
    }
}

} // namespace

bool formatTracePoint(const Point& point, std::string& out) {
    std::ostringstream text;
    // A user locale could write the decimal mark as a comma, which the reader would take for the
    // separator between two points.
    text.imbue(std::locale::classic());
    // The stream's default precision of six digits rounds coordinates: 1234.567 is written as
    // 1234.57.
    text << point.x.get() << ' ' << point.y.get() << ' ' << point.z.get() << ' '
         << point.pressure.get() << ' ' << point.tiltX.get() << ' ' << point.tiltY.get() << ' '
         << point.time.get();
    out = text.str();
    return true;
}

bool parseTracePoint(Point& point, const std::string& text) {
    std::vector<std::string> pieces;
    splitString(text, pieces, " ");
    if (pieces.empty())
        return false;
    const size_t n = pieces.size();
    // Fields without a piece are set to 0 and do not keep their old value: "10 20.5" sets x to 10,
    // y to 20.5 and the other five to 0.
    point.x.set(n > 0 ? eposCoordinateOf(pieces[0]) : 0.0);
    point.y.set(n > 1 ? eposCoordinateOf(pieces[1]) : 0.0);
    point.z.set(n > 2 ? eposCoordinateOf(pieces[2]) : 0.0);
    point.pressure.set(n > 3 ? unsigned(toInt(pieces[3].c_str())) : 0u);
    point.tiltX.set(n > 4 ? toInt(pieces[4].c_str()) : 0);
    point.tiltY.set(n > 5 ? toInt(pieces[5].c_str()) : 0);
    // Going through unsigned prevents sign extension where unsigned long has 64 bits: -1 becomes
    // 4294967295, not 18446744073709551615.
    point.time.set(n > 6 ? (unsigned long)(unsigned(toInt(pieces[6].c_str()))) : 0ul);
    return true;
}

// Strokes ------------------------------------------------------------------------------------

StrokeSerializer::StrokeSerializer(Stroke* s, const std::string& context)
    : IXmlSerializable("trace"), stroke(s), contextRef(context) {}

bool StrokeSerializer::Serialize(TiXmlElement* parent) {
    std::string text;
    std::string one;
    for (const Point& point : stroke->items) {
        if (!formatTracePoint(point, one)) {
            log("StrokeSerializer", "Serialize", "failed to serialze a node", WARNING);
            return false;
        }
        text += one;
        text += ',';
    }
    // Each point added a comma after itself, so the last one is dropped. A stroke without points
    // leaves the text empty, and pop_back on an empty string is undefined.
    if (!text.empty())
        text.pop_back();
    TiXmlElement* trace = addTextElement(parent, elementName(), text);
    if (!trace)
        return false;
    trace->SetAttribute("contextRef", contextRef);
    return true;
}

bool StrokeSerializer::DeSerialize(TiXmlElement* element) {
    TiXmlNode* first = element ? element->FirstChild() : nullptr;
    if (!first)
        return false;
    // Only text holds points; an element in its place holds none.
    const std::string points = first->Type() == TiXmlNode::TINYXML_TEXT ? first->Value() : "";
    std::vector<std::string> pieces;
    splitString(points, pieces, ",");
    // The parse result is ignored on purpose of count: a piece without numbers still adds a point,
    // with the values a new Point has.
    for (const std::string& piece : pieces) {
        Point point;
        (void)parseTracePoint(point, piece);
        stroke->append(point);
    }
    // Checked after the points were appended, so a false return can leave a filled stroke behind;
    // LayerSerializer discards its local one.
    const char* context = element->Attribute("contextRef");
    if (!context)
        return false;
    contextRef = context;
    return true;
}

// Layers ------------------------------------------------------------------------------------

LayerSerializer::LayerSerializer(Layer* l, int i)
    : IXmlSerializable("tracegroup"), layer(l), index(i) {}

bool LayerSerializer::Serialize(TiXmlElement* parent) {
    TiXmlElement* group = appendSerializableElement(*this, parent);
    if (!group)
        return false;
    group->SetAttribute("id", "layer" + intToString(index));
    eposAppendAnnotations(group, layer->annotations);
    for (Stroke& stroke : layer->items) {
        // The reference names the context that DefaultInkMLDefinitions creates under the id
        // "default-context"; the two texts must stay in step.
        StrokeSerializer serializer(&stroke, "#default-context");
        if (!serializer.Serialize(group)) {
            log("LayerSerializer", "Serialize", "failed to serialze a stroke", WARNING);
            return false;
        }
    }
    return true;
}

bool LayerSerializer::DeSerialize(TiXmlElement* element) {
    const char* id = element ? element->Attribute("id") : nullptr;
    if (!id || std::string(id).compare(0, 5, "layer") != 0)
        return true;
    // The prefix check above guarantees the five characters skipped here; "layer12" gives index
    // 12.
    index = toInt(id + 5);
    if (cancelled)
        return false;
    for (TiXmlElement* trace : childElements(element, "trace")) {
        if (cancelled)
            return false;
        Stroke stroke;
        // "none" does not outlast a successful read: the trace's own contextRef replaces it, and a
        // trace without one is skipped while the layer reads on.
        StrokeSerializer serializer(&stroke, "none");
        if (serializer.DeSerialize(trace))
            layer->append(stroke);
    }
    for (TiXmlElement* annotation : childElements(element, "annotation")) {
        if (cancelled)
            return false;
        if (const char* type = annotation->Attribute("type"))
            layer->annotations[type] = eposAnnotationText(annotation);
    }
    return true;
}

// Documents ------------------------------------------------------------------------------------

DocumentSerializer::DocumentSerializer(Document* d) : document(d) {}

bool DocumentSerializer::cancel() {
    cancelled = true;
    if (LayerSerializer* layer = current)
        layer->cancel();
    return true;
}

bool DocumentSerializer::Serialize(const char* path, InkMLDefinitions* definitions) {
    TiXmlDocument xml;
    // The tree takes ownership of the declaration and frees it together with `xml`.
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* ink = addChildElement(&xml, std::string("ink"));
    if (definitions)
        (void)definitions->Serialize(ink);
    eposAppendAnnotations(ink, document->annotations);
    int i = 0;
    for (Layer& layer : document->items) {
        LayerSerializer serializer(&layer, i++);
        if (!serializer.Serialize(ink)) {
            log("DocumentSerializer", "Serialize", "failed to serialze a layer", WARNING);
            return false;
        }
    }
    return path && saveXmlFile(xml, path);
}

bool DocumentSerializer::DeSerialize(const char* path, InkMLDefinitions* definitions) {
    TiXmlDocument xml;
    const bool loaded = path && loadXmlFile(xml, path);
    // Tested before the load result, so that a cancelled read ends without a warning in the log.
    if (cancelled)
        return false;
    if (!loaded) {
        log("DocumentSerializer", "DeSerialize", "failed to load document from file ", WARNING);
        return false;
    }
    TiXmlElement* ink = xml.FirstChildElement("ink");
    if (!ink) {
        log("DocumentSerializer", "DeSerialize", "invalid doc format - no ink tag found ", WARNING);
        return false;
    }
    // The outcome is ignored: strokes are still read when the definitions are faulty.
    if (TiXmlElement* e = ink->FirstChildElement("definitions"); e && definitions)
        (void)definitions->DeSerialize(e);
    for (TiXmlElement* group : childElements(ink, "tracegroup")) {
        if (cancelled)
            return false;
        Layer layer;
        LayerSerializer serializer(&layer, 0);
        current = &serializer;
        // `current` is set before this test, while cancel sets its flag before it reads `current`.
        // A cancel that came too early to find this layer is therefore passed on here.
        if (cancelled)
            serializer.cancel();
        const bool read = serializer.DeSerialize(group);
        current = nullptr;
        if (read)
            document->append(layer);
    }
    // Catches a cancel during the last group, after which the loop does not test again.
    if (cancelled)
        return false;
    for (TiXmlElement* annotation : childElements(ink, "annotation")) {
        if (cancelled)
            return false;
        if (const char* type = annotation->Attribute("type"))
            document->annotations[type] = eposAnnotationText(annotation);
    }
    document->loaded.set(true);
    return true;
}

bool saveInkMLDocument(const char* path, Document* document, InkMLDefinitions* definitions) {
    if (!document)
        return false;
    DocumentSerializer serializer(document);
    return serializer.Serialize(path, definitions);
}

bool saveInkMLDocument(const char16_t* path, Document* document, InkMLDefinitions* definitions) {
    // The converter must outlive the call, since asUtf8 points into it. A null path stays null and
    // makes the save return false.
    DualString text(path);
    return saveInkMLDocument(text.asUtf8(), document, definitions);
}

} // namespace Epos
