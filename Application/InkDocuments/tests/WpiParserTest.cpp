// WPI pen recordings built byte by byte: the length framing, each packet
// kind and its conversion, strokes and layers from the pen status, bytes
// between packets, and the failures with their log lines.

#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/WpiParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The left side is taken by value, so a chain of + keeps extending one buffer that is handed on
// and the named packets stay unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes descriptor(uint8_t format = 2) {
    // A packet is a tag, a length code that counts these two bytes as well, and then the data. The
    // format is the second data byte, which the parsed document shows as descriptor.bytes[1].
    return {0x01, 0x06, 0x00, format, 0x00, 0x00};
}
Bytes coordinate(int16_t rx, int16_t ry) {
    // Both values go high byte first. The cast to unsigned comes before the shift so that a
    // negative value gives its plain bit pattern: -5 is FFFB and is stored as FF FB.
    return {0x61,       0x06, uint8_t(uint16_t(rx) >> 8), uint8_t(rx), uint8_t(uint16_t(ry) >> 8),
            uint8_t(ry)};
}
// A point at x = x10 / 10 and y = (y5 + 2.5) / 5.
Bytes pointAt(int x10, int y5) {
    // The parser adds half a step before scaling. For pointAt(10, 10) the raw x is 5 and gives (5
    // + 5) / 10 = 1, and the raw y of 10 gives (10 + 2.5) / 5 = 2.5.
    return coordinate(int16_t(x10 - 5), int16_t(y5));
}
Bytes pressure(uint8_t type, uint16_t v) {
    return {0x64, 0x06, type, 0x00, uint8_t(v >> 8), uint8_t(v)};
}
Bytes tilt(int8_t x, int8_t y) {
    return {0x65, 0x06, uint8_t(x), uint8_t(y), 0x00, 0x00};
}
Bytes timestamp(uint8_t kind, uint32_t t) {
    // Three bytes carry the time, high byte first, so whatever lies above bit 23 is dropped.
    // 0x010203 reads as 66051.
    return {0xC2, 0x06, kind, uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)};
}
Bytes status(uint8_t s) {
    return {0xF1, 0x03, s};
}
// Bit 0 tells whether the pen is down, and bit 7 asks for a new layer.
const Bytes kPenDown = status(0x01);
const Bytes kPenUp = status(0x00);
const Bytes kNewLayer = status(0x80);

// Each test gets an empty folder with its own log, and the recording under test is written there
// again for each parse.
class WpiFiles : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("wpi_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Epos::setLogFileName((folder_ / "epos.log").string());
    }
    void TearDown() override {
        Epos::setLogFileName("");
        fs::remove_all(folder_);
    }
    std::string write(const Bytes& bytes) {
        const fs::path p = folder_ / "pen.wpi";
        // Binary mode matters because recordings may hold 0x0A and 0x0D, which a text stream can
        // translate on some platforms. The temporary stream closes before the path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    std::string logText() {
        std::ifstream in(folder_ / "epos.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    /// Parses the bytes; the document's layers as strokes of "(x,y,p)".
    bool parse(const Bytes& bytes, std::vector<std::vector<std::string>>& layers,
               std::optional<Epos::SharedPtr<Epos::WpiDocument>>* keep = nullptr) {
        // Deleted first, so the log afterwards holds just what this parse wrote, and a missing log
        // reads as empty text.
        fs::remove(folder_ / "epos.log");
        // With a narrow path the constructor already parses, so the document can be taken at once.
        Epos::WpiParser parser(write(bytes).c_str());
        Epos::SharedPtr<Epos::WpiDocument> d = parser.document();
        layers.clear();
        for (const Epos::Layer& l : d->items) {
            layers.emplace_back();
            for (const Epos::Stroke& s : l.items) {
                std::string text;
                for (const Epos::Point& p : s.items) {
                    // The longest output fits: two %g values of 13 characters, 10 for the
                    // pressure, 22 for both tilts, 20 for the time and 7 for punctuation make 85,
                    // plus the closing NUL.
                    char one[96];
                    std::snprintf(one, sizeof one, "(%g,%g,%u,%d,%d,%lu)", p.x.get(), p.y.get(),
                                  p.pressure.get(), p.tiltX.get(), p.tiltY.get(), p.time.get());
                    text += one;
                }
                layers.back().push_back(text);
            }
        }
        // The parser ends with this function, so a caller that wants more than the text gets a
        // shared pointer that keeps the document alive.
        if (keep)
            keep->emplace(d);
        // The layers are filled in whatever this returns, which lets the failure tests count what
        // was read before the error.
        return d->loaded.get();
    }

    fs::path folder_;
};

} // namespace

TEST(WpiPackets, LengthCodesCountWholePackets) {
    struct Case {
        uint8_t code;
        int n;
    };
    // The low six bits are a count, and the top two choose its unit: 1, 6, 36 or 216. For 0xC2
    // that is 2 times 216, or 432.
    const Case cases[] = {{0x06, 6},   {0x03, 3},   {0x3F, 63}, {0x41, 6}, {0x81, 36},
                          {0xC1, 216}, {0xC2, 432}, {0x00, 0},  {0x40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(Epos::wpiLengthOf(c.code), c.n);
    }
}

TEST_F(WpiFiles, PacketsConvertTheirValues) {
    std::vector<std::vector<std::string>> layers;
    // Pressure and tilt before the first point become its values; a time
    // stamp and a pressure after it still correct it while it is alone.
    const Bytes file = descriptor() + Bytes{0x11, 0x09, 1, 2, 3, 4, 5, 6, 7} +
                       Bytes{0x31, 0x09, 7, 6, 5, 4, 3, 2, 1} + kPenDown + pressure(1, 4000) +
                       tilt(-3, 100) + coordinate(-5, -3) + timestamp(0x11, 0x010203) +
                       pressure(5, 0xFFFF) + coordinate(15, 7) + pressure(6, 0xFFFE) +
                       timestamp(0x22, 99) + coordinate(995, 497);
    std::optional<Epos::SharedPtr<Epos::WpiDocument>> kept;
    ASSERT_TRUE(parse(file, layers, &kept));
    // A raw x of 995 gives (995 + 5) / 10 = 100, and a raw y of -3 gives (-3 + 2.5) / 5 = -0.1.
    // The pressure of type 5 is divided by four, so 65535 becomes 16383. Type 6 is read as signed:
    // 0xFFFE is -2, which an unsigned field shows as 4294967294. The stamp of kind 0x22 does not
    // pass on its 99, and the last point has time 0.
    EXPECT_EQ(layers, (std::vector<std::vector<std::string>>{
                          {"(0,-0.1,16383,-3,100,66051)(2,1.9,16383,-3,100,66051)"
                           "(100,99.9,4294967294,-3,100,0)"}}));
    const Epos::WpiDocument& d = *kept->get();
    // The indices count from the byte after the length code, so date.bytes[6] is the last of seven
    // data bytes.
    EXPECT_EQ(d.descriptor.bytes[1], 2);
    EXPECT_EQ(d.physicalParams.second[0], 2);
    EXPECT_EQ(d.physicalParams.fifth, 7);
    EXPECT_EQ(d.date.bytes[6], 1);
    EXPECT_EQ(d.boundsMin.get().x.get(), 0.0);
    EXPECT_EQ(d.boundsMax.get().y.get(), 99.9);
}

TEST_F(WpiFiles, StatusPacketsMakeStrokesAndLayers) {
    struct Case {
        const char* name;
        Bytes body;
        std::vector<std::vector<std::string>> layers;
    };
    // A recording starts with the pen up, which is why the first pen-down already clears the
    // pressure and tilt sent before it. A coordinate that arrives while the pen is up still joins
    // the current stroke. The unknown packets contain bytes that look like a coordinate and a
    // new-layer status, so a parser that searched for the next known tag, and did not skip by
    // length, would give other layers.
    const std::vector<Case> cases = {
        {"a pen-down after a pen-up starts a stroke",
         kPenDown + pointAt(10, 10) + kPenUp + pointAt(20, 20) + kPenDown + pointAt(30, 30),
         {{"(1,2.5,0,0,0,0)(2,4.5,0,0,0,0)", "(3,6.5,0,0,0,0)"}}},
        {"a second pen-down does not",
         kPenDown + pointAt(10, 10) + kPenDown + pointAt(20, 20),
         {{"(1,2.5,0,0,0,0)(2,4.5,0,0,0,0)"}}},
        {"bit 7 starts a layer even while the pen is down",
         kPenDown + pointAt(10, 10) + kNewLayer + pointAt(20, 20) + pointAt(30, 30),
         {{"(1,2.5,0,0,0,0)"}, {"(2,4.5,0,0,0,0)(3,6.5,0,0,0,0)"}}},
        {"a repeated coordinate is one point",
         kPenDown + pointAt(10, 10) + pointAt(10, 10) + pointAt(20, 10),
         {{"(1,2.5,0,0,0,0)(2,2.5,0,0,0,0)"}}},
        {"pressure after the second point is only the running pressure",
         kPenDown + pointAt(10, 10) + pointAt(20, 10) + pressure(1, 400) + pointAt(30, 10),
         {{"(1,2.5,0,0,0,0)(2,2.5,0,0,0,0)(3,2.5,100,0,0,0)"}}},
        {"a pen-down after a pen-up clears the running values",
         pressure(1, 400) + tilt(5, 5) + kPenDown + pointAt(10, 10),
         {{"(1,2.5,0,0,0,0)"}}},
        {"blank bytes between packets are skipped",
         Bytes{0x20, 0x09, 0x0A, 0x0D} + kPenDown + Bytes{0x0B, 0x0C} + pointAt(10, 10),
         {{"(1,2.5,0,0,0,0)"}}},
        {"an unknown packet is skipped by its length",
         kPenDown + Bytes{0x7E, 0x41, 0x61, 0x06, 0x00, 0x00} + pointAt(10, 10) +
             Bytes{0x7F, 0x05, 0xF1, 0x03, 0x80},
         {{"(1,2.5,0,0,0,0)"}}},
        {"a packet cut short by the end is dropped",
         kPenDown + pointAt(10, 10) + Bytes{0x61, 0x06, 0x01},
         {{"(1,2.5,0,0,0,0)"}}},
        {"a length code cut off at the end",
         kPenDown + pointAt(10, 10) + Bytes{0x64},
         {{"(1,2.5,0,0,0,0)"}}},
        {"no packets after the descriptor", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> layers;
        // Even a recording cut off inside a packet counts as loaded, and the check below expects
        // it to leave no log line.
        EXPECT_TRUE(parse(descriptor() + c.body, layers));
        EXPECT_EQ(layers, c.layers);
        EXPECT_EQ(logText(), "");
    }
}

TEST_F(WpiFiles, FailuresLogAndLeaveTheDocumentUnloaded) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<const char*> logs;
        size_t layers = 0;
    };
    // The beginning of a valid recording, so a later error finds one layer already read. That
    // layer stays in the document, hence the count of 1 in those cases.
    const Bytes start = descriptor() + kPenDown + pointAt(10, 10);
    // Packets of a wrong length still carry as many bytes as their code says: 0x61 0x07 is
    // followed by five more. The framing therefore holds, and it is the check of the packet kind
    // that fails. The messages are compared letter by letter, spelling included.
    const std::vector<Case> cases = {
        {"an empty file",
         {},
         {"bad packet tag: 1 expected for file descriptor", "invalid file descriptor"}},
        {"a first byte other than 1",
         Bytes{0x02, 0x06, 0, 2, 0, 0},
         {"bad packet tag: 1 expected for file descriptor", "invalid file descriptor"}},
        {"another coordinate format",
         descriptor(3),
         {"Invalid coordinate format - currently only cooridnates are supported",
          "invalid file descriptor"}},
        {"a descriptor of the wrong length",
         Bytes{0x01, 0x07, 0, 2, 0, 0, 0},
         {"invalid file descriptor"}},
        {"a second descriptor", start + descriptor(), {"multipe file descriptors found"}, 1},
        {"a coordinate of the wrong length",
         start + Bytes{0x61, 0x07, 0, 0, 0, 0, 0},
         {"failed to parse coordinate"},
         1},
        {"an unknown pressure algorithm",
         start + pressure(2, 100),
         {"invalid pressure algorithm type\tPressureData::readFromStream()",
          "failed to parse pressure value"},
         1},
        {"a tilt of the wrong length",
         start + Bytes{0x65, 0x03, 0},
         {"failed to parse tilt value"},
         1},
        {"a time stamp of the wrong length",
         start + Bytes{0xC2, 0x03, 0},
         {"failed to parse timestamp"},
         1},
        {"a status of the wrong length",
         start + Bytes{0xF1, 0x06, 0, 0, 0, 0},
         {"failed to parse status change"},
         1},
        {"physical parameters of the wrong length",
         start + Bytes{0x11, 0x06, 0, 0, 0, 0},
         {"failed to parse file physical parameters"},
         1},
        {"a date of the wrong length",
         start + Bytes{0x31, 0x06, 0, 0, 0, 0},
         {"failed to parse file date"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> layers;
        EXPECT_FALSE(parse(c.bytes, layers));
        EXPECT_EQ(layers.size(), c.layers);
        const std::string log = logText();
        size_t at = 0;
        for (const char* line : c.logs) {
            // Each search starts where the line before was found, so the messages must appear in
            // the listed order. Once one is missing, the position is npos and the remaining lines
            // fail too.
            at = log.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        }
        EXPECT_NE(log.find("SEVERE"), std::string::npos);
    }
}

TEST_F(WpiFiles, LengthCodesBelowTwoFailWithoutLooping) {
    // These codes give lengths of 0 or 1, less than the tag and the length byte themselves.
    // Skipping by such a length would not get past the packet's header, so the parser has to stop
    // with an error.
    for (uint8_t code : {0x00, 0x01, 0x40, 0x80, 0xC0}) {
        SCOPED_TRACE(int(code));
        std::vector<std::vector<std::string>> layers;
        EXPECT_FALSE(parse(descriptor() + Bytes{0x7E, code, 0x7E, code}, layers));
        EXPECT_NE(logText().find("SEVERE packet length is invlaid\tWpiParser::parse()"),
                  std::string::npos);
    }
}

TEST_F(WpiFiles, AMissingFileAndAClosedParser) {
    const std::string missing = (folder_ / "none.wpi").string();
    Epos::WpiParser parser(missing.c_str());
    EXPECT_FALSE(parser.document()->loaded.get());
    // The path follows the message directly, with no separator between them.
    EXPECT_NE(logText().find("file not found" + missing), std::string::npos);

    const std::u16string wide =
        fs::path(write(descriptor() + kPenDown + pointAt(10, 10))).u16string();
    Epos::WpiParser later(wide.c_str());
    EXPECT_EQ(later.document()->count(), 0u); // the wide path does not parse at once
    // Without an argument, parse() reads the path given to the constructor.
    EXPECT_TRUE(later.parse());
    EXPECT_EQ(later.document()->count(), 1u);
    later.close();
    // The path leads to no file, so a true result shows that a closed parser returns before it
    // tries to open anything.
    EXPECT_TRUE(later.parse(missing.c_str())); // closed: done at once
}
