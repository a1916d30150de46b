/*
 * Decodes a stream of tagged packets into layers, strokes and points. After the file descriptor, a
 * loop reads one tag at a time and lets the matching packet type read its own body. Pressure, tilt
 * and time packets update running members, which each new coordinate copies into its point; status
 * packets only raise flags that the next coordinate acts on. The closed flag is looked at between
 * steps, so another thread can end the loop without touching the stream.
 */
#include "Application/InkDocuments/WpiParser.h"

#include "Application/InkDocuments/EposDualString.h"
#include "Application/InkDocuments/EposLog.h"

#include <locale>

namespace Epos {

namespace {

void wpiFail(const std::string& message) {
    log("WpiParser", "parse", message.c_str(), SEVERE);
}

std::string wpiPathOf(const char16_t* path) {
    DualString text(path);
    const char* utf8 = text.asUtf8();
    return utf8 ? utf8 : "";
}

/// Sets the running value on a stroke's first point while it is its only
/// one: the packets after a coordinate still describe that first sample.
template <class Set> void wpiCorrectLonePoint(WpiDocument& document, Set set) {
    // Before the first coordinate there is no layer or stroke yet; such a packet then only changes
    // the running value.
    if (document.items.empty())
        return;
    Layer& layer = document.items.back();
    if (layer.items.empty())
        return;
    Stroke& stroke = layer.items.back();
    // With pen-down, coordinate, pressure 500, coordinate, the first point is made with pressure 0
    // and corrected to 500 here, and the second takes 500 when it is made. Once a stroke has two
    // points, later packets affect only the points that follow.
    if (stroke.items.size() == 1)
        set(stroke.items.front());
}

} // namespace

// Parsing runs in the body because it needs the stream and the closed flag, which are initialised
// after the document. The result is discarded, so callers look at the document's loaded flag.
WpiParser::WpiParser(const char* utf8Path)
    : path_(utf8Path ? utf8Path : ""), document_(new WpiDocument) {
    (void)parse(path_.c_str());
}

WpiParser::WpiParser(const char16_t* path) : path_(wpiPathOf(path)), document_(new WpiDocument) {}

bool WpiParser::parse() {
    (void)parse(path_.c_str());
    // The overload also returns true when it was closed before reading anything, so the flag is
    // the answer that counts.
    return document_->loaded.get();
}

void WpiParser::close() {
    // The stream belongs to the parsing thread, which closes it when it
    // sees the flag.
    closed_ = true;
}

bool WpiParser::parse(const char* utf8Path) {
    if (closed_) {
        stream_.close();
        return true;
    }
    // The stream is reused between parses: the old file is closed and its end-of-file and error
    // bits are cleared before the next one is opened.
    stream_.close();
    stream_.clear();
    stream_.open(utf8Path ? utf8Path : "", std::ios::in | std::ios::binary);
    if (!stream_.is_open()) {
        wpiFail(std::string("file not found") + (utf8Path ? utf8Path : ""));
        return false;
    }
    // Which bytes count as blanks for the tag read below depends on the locale; the classic one
    // makes that the same on every system.
    stream_.imbue(std::locale::classic());
    if (closed_)
        return true;
    WpiDocument& doc = *document_;
    if (!doc.descriptor.readFromStream(stream_)) {
        wpiFail("invalid file descriptor");
        return false;
    }

    bool penDown = false;
    // Both flags start raised, so the first coordinate opens a layer and a stroke even without a
    // status packet before it.
    bool newLayer = true;
    bool newStroke = true;
    double lastX = 0.0, lastY = 0.0;
    // A packet whose read fails because the file ended inside it is
    // dropped, and the file counts as read up to there.
    auto failed = [this](const char* message) {
        if (stream_.eof())
            return false;
        wpiFail(message);
        return true;
    };
    while (!closed_ && !stream_.eof()) {
        char c = 0;
        stream_ >> c; // skips the bytes 0x09-0x0D and 0x20 between packets
        // At the normal end of the file the tag read fails here, and the parse finishes as loaded.
        if (!stream_ || closed_)
            break;
        const unsigned char tag = static_cast<unsigned char>(c);
        switch (tag) {
        case 0x01:
            wpiFail("multipe file descriptors found");
            return false;
        case 0x11:
            if (!doc.physicalParams.readFromStream(stream_)) {
                if (failed("failed to parse file physical parameters"))
                    return false;
                break;
            }
            break;
        case 0x31:
            if (!doc.date.readFromStream(stream_)) {
                if (failed("failed to parse file date"))
                    return false;
                break;
            }
            break;
        case 0x61: {
            CoordinatePoint coordinate;
            if (!coordinate.readFromStream(stream_)) {
                if (failed("failed to parse coordinate"))
                    return false;
                break;
            }
            // A repeat of the previous position adds no point and leaves the flags alone, so a
            // pending stroke or layer waits for the next coordinate that differs.
            if (coordinate.x == lastX && coordinate.y == lastY)
                break;
            lastX = coordinate.x;
            lastY = coordinate.y;
            const Point point(coordinate.x, coordinate.y, 0.0, unsigned(pressure_.pressure),
                              tilt_.tiltX, tilt_.tiltY, (unsigned long)(unsigned(time_.time)));
            // The test for an empty document guards the calls to back() in the branches below.
            if (newLayer || doc.items.empty()) {
                Layer layer;
                Stroke stroke;
                stroke.append(point);
                layer.append(stroke);
                doc.append(layer);
                newLayer = false;
                newStroke = false;
            } else if (newStroke || doc.items.back().items.empty()) {
                newStroke = false;
                Stroke stroke;
                stroke.append(point);
                doc.items.back().append(stroke);
                // The layer grew inside the document, so the document's bounds have to be extended
                // by it again.
                doc.extendBounds(doc.items.back());
            } else {
                Layer& layer = doc.items.back();
                layer.items.back().append(point);
                // Bounds are extended from the inside out: the document takes in the layer's
                // bounds, which must already include the new point.
                layer.extendBounds(layer.items.back());
                doc.extendBounds(layer);
            }
            break;
        }
        case 0x64:
            if (!pressure_.readFromStream(stream_)) {
                if (failed("failed to parse pressure value"))
                    return false;
                break;
            }
            wpiCorrectLonePoint(doc,
                                [this](Point& p) { p.pressure.set(unsigned(pressure_.pressure)); });
            break;
        case 0x65:
            if (!tilt_.readFromStream(stream_)) {
                if (failed("failed to parse tilt value"))
                    return false;
                break;
            }
            wpiCorrectLonePoint(doc, [this](Point& p) {
                p.tiltX.set(tilt_.tiltX);
                p.tiltY.set(tilt_.tiltY);
            });
            break;
        case 0xC2:
            if (!time_.readFromStream(stream_)) {
                if (failed("failed to parse timestamp"))
                    return false;
                break;
            }
            wpiCorrectLonePoint(
                doc, [this](Point& p) { p.time.set((unsigned long)(unsigned(time_.time))); });
            break;
        case 0xF1: {
            Status status;
            if (!status.readFromStream(stream_)) {
                if (failed("failed to parse status change"))
                    return false;
                break;
            }
            // Bit 7 is tested first, so a status of 0x81 starts a layer and its low bit is not
            // looked at. The pen state stays as it was.
            if (status.status & 0x80) {
                pressure_.pressure = 0;
                tilt_.tiltX = tilt_.tiltY = 0;
                newLayer = newStroke = true;
            } else if (status.status & 0x01) {
                // Only the change from up to down starts a stroke: the statuses 0x01, 0x01 give
                // one stroke, 0x01, 0x00, 0x01 two. Pressure and tilt are zeroed so the new stroke
                // does not begin with the last one's values; the time runs on.
                if (!penDown) {
                    pressure_.pressure = 0;
                    tilt_.tiltX = tilt_.tiltY = 0;
                    newStroke = true;
                }
                penDown = true;
            } else {
                penDown = false;
            }
            break;
        }
        default: {
            if (!stream_.good())
                break;
            const int code = stream_.get();
            if (code == std::char_traits<char>::eof())
                break;
            // A packet shorter than its own tag and length code would make
            // the skip go nowhere (or backwards) for ever.
            const int n = wpiLengthOf(static_cast<unsigned char>(code));
            if (n < 2) {
                wpiFail("packet length is invlaid");
                return false;
            }
            // The length counts the tag and the length byte, both already read: a length of 5
            // skips 3 more bytes, a length of 2 none.
            stream_.seekg(n - 2, std::ios::cur);
            break;
        }
        }
    }
    if (closed_)
        stream_.close();
    // Every failing return comes before this, so a document left half read stays marked as not
    // loaded.
    doc.loaded.set(true);
    return true;
}

} // namespace Epos
