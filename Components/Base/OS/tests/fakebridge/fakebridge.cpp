// A stand-in for the bridge program. It answers "GetSize", "OpenFromFile"
// and "SaveToFile" for a test image format of its own: a 32-bit width and
// height followed by the raw pixel rows (4 bytes a pixel, bottom row first).
//
// The environment steers it:
//   FAKE_BRIDGE_COPY   a path that receives a copy of the request bytes,
//                      "<path>.args" the arguments, one a line, and
//                      "<path>.pid" the process id
//   FAKE_BRIDGE_MODE   "hang" (never ends), "noreply" (ends without reply),
//                      "outside" (names FAKE_BRIDGE_PIXEL as its pixel file),
//                      "symlink" (names a link in the temporary folder that
//                      points at FAKE_BRIDGE_PIXEL), "bpp3", "oversize",
//                      "toomanypixels", "short" (pixel file one row short),
//                      "wrongbpp" (a save reply with 3 bytes per pixel)
// It reads the record at its byte offsets and shares no code with the
// client.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The size of a request and of a reply in bytes, written out here because the client's record type
// is not used.
constexpr size_t kRecord = 1800;

// An unset variable and an empty one give the same result, so callers test only for an empty
// string.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Turns a field of 16-bit units, low byte first, into UTF-8 and stops at a zero unit or at the end
// of the field. U+00E9 becomes the two bytes C3 A9, and U+20AC the three bytes E2 82 AC.
std::string text(const unsigned char* record, size_t offset, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        const unsigned unit = record[offset + 2 * i] | (record[offset + 2 * i + 1] << 8);
        if (unit == 0)
            break;
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

// Writes each byte as the low half of a unit, so the value has to be plain ASCII. Clearing the
// field first supplies the high halves and the terminator; a field of 260 units takes at most 259
// characters.
void setText(unsigned char* record, size_t offset, size_t units, const std::string& value) {
    std::memset(record + offset, 0, units * 2);
    for (size_t i = 0; i < value.size() && i + 1 < units; ++i)
        record[offset + 2 * i] = static_cast<unsigned char>(value[i]);
}

int32_t getInt(const unsigned char* record, size_t offset) {
    int32_t value;
    std::memcpy(&value, record + offset, 4);
    return value;
}

void setInt(unsigned char* record, size_t offset, int32_t value) {
    std::memcpy(record + offset, &value, 4);
}

void setDouble(unsigned char* record, size_t offset, double value) {
    std::memcpy(record + offset, &value, 8);
}

// The lengths are compared first, so the loop cannot read past the end of b.
bool lowerEquals(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(b[i]))
            return false;
    return true;
}

// Appends to out without clearing it, so callers pass an empty vector.
bool readAll(const std::string& path, std::vector<unsigned char>& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    std::fclose(file);
    return true;
}

bool writeAll(const std::string& path, const unsigned char* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    // The close comes first in the condition so that it also happens after a short write. Its
    // result counts because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

// Has to name the folder that the client uses, since a pixel file anywhere else is refused. A
// relative TMPDIR is ignored in favour of /tmp.
std::string tempFolder() {
    std::string base = env("TMPDIR");
    if (base.empty() || base[0] != '/')
        base = "/tmp";
    return base + "/quillmere-" + std::to_string(::geteuid());
}

} // namespace

int main(int argc, char** argv) {
    const std::string copy = env("FAKE_BRIDGE_COPY");
    if (!copy.empty()) {
        std::string args;
        for (int i = 0; i < argc; ++i)
            args += std::string(argv[i]) + "\n";
        // Written before anything can fail or hang, so a test finds the arguments and the process
        // id whatever the mode.
        writeAll(copy + ".args", reinterpret_cast<const unsigned char*>(args.data()), args.size());
        const std::string pid = std::to_string(::getpid());
        writeAll(copy + ".pid", reinterpret_cast<const unsigned char*>(pid.data()), pid.size());
    }
    if (argc != 3 || std::strcmp(argv[1], "/file") != 0)
        return -1;

    std::vector<unsigned char> request;
    if (!readAll(argv[2], request) || request.size() < kRecord)
        return -1;
    if (!copy.empty())
        writeAll(copy, request.data(), request.size());

    const std::string mode = env("FAKE_BRIDGE_MODE");
    // Placed after the copies, so that the hanging process can be identified. pause returns when a
    // signal has been handled, hence the loop.
    if (mode == "hang")
        for (;;)
            ::pause();
    if (mode == "noreply")
        return -1;

    const std::string command = text(request.data(), 40, 50);
    const std::string replyPath = text(request.data(), 240, 260);
    const std::string pixelPath = text(request.data(), 760, 260);
    const std::string imagePath = text(request.data(), 1280, 260);

    // Starts as zeros, so whatever a command does not fill in reaches the client as 0 or as an
    // empty text.
    std::vector<unsigned char> reply(kRecord, 0);
    if (lowerEquals(command, "GetSize") || lowerEquals(command, "OpenFromFile")) {
        std::vector<unsigned char> image;
        if (!readAll(imagePath, image) || image.size() < 8)
            return -1;
        int32_t width = getInt(image.data(), 0);
        int32_t height = getInt(image.data(), 4);
        // The signs are checked before the casts, which would turn a negative size into a huge
        // one. The file must fit exactly: 3 by 2 pixels need 8 + 24 = 32 bytes.
        if (width < 1 || height < 1 ||
            image.size() != 8 + static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
            return -1;
        int32_t bytesPerPixel = 4;
        setDouble(reply.data(), 24, 96.0);
        setDouble(reply.data(), 32, 72.0);
        if (lowerEquals(command, "OpenFromFile")) {
            size_t pixelBytes = image.size() - 8;
            // The reply still promises all rows. For 4 by 300 pixels the file gets 4800 - 16 =
            // 4784 bytes.
            if (mode == "short")
                pixelBytes -= static_cast<size_t>(width) * 4;
            std::string name;
            if (mode == "outside") {
                name = env("FAKE_BRIDGE_PIXEL");
            } else if (mode == "symlink") {
                // Has the prefix and ending of an ordinary pixel file and lies in the right
                // folder, so only the fact that it is a link gives it away.
                name = tempFolder() + "/KLVlink" + std::to_string(::getpid()) + ".tmp";
                if (::symlink(env("FAKE_BRIDGE_PIXEL").c_str(), name.c_str()) != 0)
                    return -1;
            } else {
                std::string pattern = tempFolder() + "/KLVXXXXXX.tmp";
                // The 4 is the length of ".tmp", which stands behind the six X to be replaced. The
                // call creates the file and so reserves the name; writeAll then opens it again by
                // that name.
                const int fd = ::mkstemps(pattern.data(), 4);
                if (fd < 0)
                    return -1;
                ::close(fd);
                name = pattern;
                if (!writeAll(name, image.data() + 8, pixelBytes))
                    return -1;
            }
            // These three modes change only the header. The pixel file has been written by now
            // with the image's true size, so header and file disagree.
            if (mode == "bpp3")
                bytesPerPixel = 3;
            if (mode == "oversize")
                width = 30001;
            if (mode == "toomanypixels") {
                width = 7000;
                height = 7000;
            }
            setText(reply.data(), 760, 260, name);
            setText(reply.data(), 140, 50, "PNG");
        }
        setInt(reply.data(), 0, width);
        setInt(reply.data(), 4, height);
        setInt(reply.data(), 8, bytesPerPixel);
    } else if (lowerEquals(command, "SaveToFile")) {
        const int32_t width = getInt(request.data(), 0);
        const int32_t height = getInt(request.data(), 4);
        const int32_t bytesPerPixel = getInt(request.data(), 8);
        std::vector<unsigned char> pixels;
        // The pixel file must hold exactly what the request's size and bytes per pixel call for,
        // which catches a client that leaves out or repeats a band.
        if (!readAll(pixelPath, pixels) || pixels.size() != static_cast<size_t>(width) *
                                                                static_cast<size_t>(height) *
                                                                static_cast<size_t>(bytesPerPixel))
            return -1;
        std::vector<unsigned char> image(8);
        setInt(image.data(), 0, width);
        setInt(image.data(), 4, height);
        // The rows are taken over in the order they came, so a saved file can be compared directly
        // with one that was made for opening.
        image.insert(image.end(), pixels.begin(), pixels.end());
        if (!writeAll(imagePath, image.data(), image.size()))
            return -1;
        setInt(reply.data(), 0, width);
        setInt(reply.data(), 4, height);
        // The image is on disk by now, so in this mode only the reply is wrong.
        setInt(reply.data(), 8, mode == "wrongbpp" ? 3 : bytesPerPixel);
    }
    // Comes last, so a reply never names a pixel file that is still being written.
    writeAll(replyPath, reply.data(), reply.size());
    // An answered request ends with 1, while the failures above return -1, which the parent sees
    // as 255.
    return 1;
}
