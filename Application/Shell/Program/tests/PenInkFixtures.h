#pragma once

// A WPI pen recording of three layers, built byte by byte: a horizontal
// stroke, a vertical one and a diagonal, at full pressure, spanning x 0 to
// 200 and y 0.5 to 100.5 in the recording's units (y grows down the page,
// as a pen writes). On a 400 x 300 canvas (y counted up from the bottom)
// the fit scales it by 1.5 about the canvas centre: the horizontal stroke
// (page y 0.5) lies at canvas y 225 from x 50 to 350, the vertical one at
// x 200 from y 75 to 225, the diagonal from (50, 75) to (350, 225).

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace penink {

inline std::vector<uint8_t> threeLayerRecording() {
    std::vector<uint8_t> b = {0x01, 0x06, 0x00, 0x02, 0x00, 0x00};
    auto add = [&b](std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); };
    auto point = [&add](int16_t rx, int16_t ry) {
        add({0x61, 0x06, uint8_t(uint16_t(rx) >> 8), uint8_t(rx), uint8_t(uint16_t(ry) >> 8),
             uint8_t(ry)});
    };
    auto fullPressure = [&add] { add({0x64, 0x06, 0x01, 0x00, 0x0F, 0xFC}); }; // 4092 >> 2
    // x = (raw + 5) / 10, y = (raw + 2.5) / 5.
    add({0xF1, 0x03, 0x01});
    for (int i = 0; i <= 8; ++i) {
        point(int16_t(-5 + i * 250), 0);
        fullPressure();
    }
    add({0xF1, 0x03, 0x80, 0xF1, 0x03, 0x01});
    for (int i = 0; i <= 8; ++i) {
        point(995, int16_t(i * 62 + (i == 8 ? 4 : 0)));
        fullPressure();
    }
    add({0xF1, 0x03, 0x80, 0xF1, 0x03, 0x01});
    for (int i = 0; i <= 8; ++i) {
        point(int16_t(-5 + i * 250), int16_t(500 - i * 62 - (i == 8 ? 4 : 0)));
        fullPressure();
    }
    add({0xF1, 0x03, 0x00});
    return b;
}

inline bool writeThreeLayerRecording(const std::string& path) {
    const std::vector<uint8_t> bytes = threeLayerRecording();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace penink
