#pragma once

#include "Application/InkDocuments/EposXmlSerializable.h"

#include <atomic>
#include <string>

/// The body of an InkML file: the root `ink`, the document's annotations,
/// one `tracegroup` per layer (id "layer<N>") with its annotations and one
/// `trace` per stroke, whose text lists the points ("x y z pressure tiltX
/// tiltY time", points joined by ","). The `definitions` element is read
/// and written by the definitions object handed in.
/// Threads: a serializer runs on the thread that calls it; `cancel` may
/// come from another thread and is seen at the next trace group, trace or
/// annotation.
namespace Epos {

class Document;
class InkMLDefinitions;
class Layer;
class Point;
class Stroke;

/// One point as its seven numbers: x, y and z with six significant digits
/// (12.5, 3, 1.23457e+06), the rest as integers, always with "." as the
/// decimal point. True.
bool formatTracePoint(const Point& point, std::string& out);
/// Reads up to seven blank-separated numbers into the point (x, y and z as
/// decimals in that notation, the rest as integers); missing or unreadable
/// numbers stay 0, more than seven are ignored. False, with the point
/// unchanged, when the text holds no number at all.
bool parseTracePoint(Point& point, const std::string& text);

class StrokeSerializer : public IXmlSerializable {
public:
    StrokeSerializer(Stroke* stroke, const std::string& contextRef);
    bool Serialize(TiXmlElement* parent) override;
    /// False when the element has no text child or no `contextRef` (the
    /// caller drops the stroke).
    bool DeSerialize(TiXmlElement* element) override;

    Stroke* stroke;
    std::string contextRef;
};

class LayerSerializer : public IXmlSerializable {
public:
    LayerSerializer(Layer* layer, int index);
    bool Serialize(TiXmlElement* parent) override;
    /// A group whose id does not begin with "layer" reads as an empty
    /// layer.
    bool DeSerialize(TiXmlElement* element) override;
    void cancel() { cancelled = true; }

    std::atomic<bool> cancelled{false};
    Layer* layer;
    int index;
};

class DocumentSerializer {
public:
    explicit DocumentSerializer(Document* document);
    virtual ~DocumentSerializer() = default;
    DocumentSerializer(const DocumentSerializer&) = delete;
    DocumentSerializer& operator=(const DocumentSerializer&) = delete;

    /// Writes the file (by way of a temporary file that replaces it only
    /// when complete); the definitions, when given, go first inside `ink`.
    virtual bool Serialize(const char* path, InkMLDefinitions* definitions);
    /// Reads the file into the document (layers appended) and the
    /// definitions; sets the document's `loaded` flag on success.
    virtual bool DeSerialize(const char* path, InkMLDefinitions* definitions);
    /// Stops a running read; final. True.
    bool cancel();

    std::atomic<bool> cancelled{false};
    Document* document;
    std::atomic<LayerSerializer*> current{nullptr};
};

/// Writes the document and the definitions as an InkML file.
bool saveInkMLDocument(const char* path, Document* document, InkMLDefinitions* definitions);
bool saveInkMLDocument(const char16_t* path, Document* document, InkMLDefinitions* definitions);

} // namespace Epos
