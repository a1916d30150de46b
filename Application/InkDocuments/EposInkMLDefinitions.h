#pragma once

#include "Application/InkDocuments/EposProperty.h"
#include "Application/InkDocuments/EposXmlSerializable.h"

#include <list>
#include <string>

/// The `definitions` of an InkML document: trace formats (the channels of
/// each sample), brushes (how a trace looks) and trace contexts (a trace
/// format and a brush under one id). Read into memory and written back;
/// nothing paints with them.
/// Threads: one thread at a time.
namespace Epos {

/// The value types of channels, and their XML names.
extern const char* const channelTypeNames[3];

class Brush : public IXmlSerializable {
public:
    Brush();
    Brush(const std::string& id, const std::string& color, unsigned int width, unsigned int height,
          unsigned int transparency, bool antialiased, bool fittocurve, bool ignorePressure,
          const std::string& pentip);
    Brush(const Brush& other);
    Brush& operator=(const Brush& other);

    /// A `brush` element with attribute `id` holding `annotationXML` with one
    /// text element per member.
    bool Serialize(TiXmlElement* parent) override;
    /// Needs the `id` attribute and the `annotationXML` child.
    bool DeSerialize(TiXmlElement* element) override;

    Property<std::string> color{std::string("Black")};
    Property<unsigned int> width{1u};
    Property<unsigned int> height{10u};
    Property<unsigned int> transparency{100u};
    Property<bool> antialiased{false};
    Property<bool> fittocurve{true};
    Property<bool> ignorePressure{true};
    Property<std::string> pentip{std::string("Ball")};
    std::string id = "none";
};

class Channel : public IXmlSerializable {
public:
    enum Type { INTEGER = 0, DECIMAL = 1, BOOLEAN = 2 };

    Channel();
    Channel(const std::string& name, Type type, long min, long max, const std::string& units);
    Channel(const Channel& other);
    Channel& operator=(const Channel& other);

    /// A `channel` element with the attributes `name`, `type`, `min`, `max`
    /// and `units`.
    bool Serialize(TiXmlElement* parent) override;
    /// Needs all five attributes; stops at the first missing one. A type
    /// text that is none of the three names leaves the type as it was.
    bool DeSerialize(TiXmlElement* element) override;

    Property<std::string> name{std::string("none")};
    Property<Type> type{INTEGER};
    Property<long> min{0L};
    Property<long> max{0L};
    Property<std::string> units{std::string("0.01mm")};
};

class TraceFormat : public IXmlSerializable {
public:
    /// No channels; a null id gives the empty id.
    explicit TraceFormat(const char* id = nullptr);
    TraceFormat(const TraceFormat& other);
    TraceFormat& operator=(const TraceFormat& other);

    bool Serialize(TiXmlElement* parent) override;
    /// Needs the `id` attribute; reads every `channel` child (a channel
    /// missing one of its attributes is left out).
    bool DeSerialize(TiXmlElement* element) override;

    std::list<Channel> channels;
    std::string id;
};

/// The trace format "default": X, Y, Pressure, xtilt, ytilt, timestamp.
class DefaultTraceFormat : public TraceFormat {
public:
    DefaultTraceFormat();
};

/// A trace format and a brush under one id; owns neither (both may be
/// null).
class TraceContext {
public:
    TraceContext(const std::string& id, TraceFormat* traceFormat, Brush* brush);
    TraceContext(const TraceContext& other) = default;
    TraceContext& operator=(const TraceContext& other) = default;

    Property<TraceFormat*> traceFormat;
    Property<Brush*> brush;
    std::string id;
};

class InkMLDefinitions : public IXmlSerializable {
public:
    InkMLDefinitions();
    InkMLDefinitions(const InkMLDefinitions&) = delete;
    InkMLDefinitions& operator=(const InkMLDefinitions&) = delete;

    /// A `definitions` element: the trace formats, the brushes, then one
    /// `context` element per context.
    bool Serialize(TiXmlElement* parent) override;
    /// Trace formats and brushes that fail to read are left out; a context
    /// with a bad or unknown reference ends the read with false.
    bool DeSerialize(TiXmlElement* element) override;

    /// The first brush, resp. trace format, of the id; null when none.
    Brush* findBrush(const std::string& id);
    TraceFormat* findTraceFormat(const std::string& id);

    /// List elements never move, so contexts may point into them.
    std::list<Brush> brushes;
    std::list<TraceFormat> traceFormats;
    std::list<TraceContext> contexts;
};

/// Definitions holding the default trace format and the context
/// "default-context" that refers to it (no brush).
class DefaultInkMLDefinitions : public InkMLDefinitions {
public:
    DefaultInkMLDefinitions();
};

} // namespace Epos
