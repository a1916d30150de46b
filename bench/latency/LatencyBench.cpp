// How long a painter waits for the line to follow the pen: the drawing
// program is started on a virtual X server of its own (1600 x 1000), and
// one driver sends, through XTest, a button press, 200 motions 8 ms apart
// along a row and the release. A second connection reads the screen along
// that row with XGetImage, a quarter of a millisecond between reads, and
// for every motion notes when the paint that motion adds first shows. (Read
// back to back, the reads kept the X server busy for this connection alone:
// the program's own requests waited behind them, a load no desktop has.)
//
// Where a motion's paint first shows is learnt from a calibration stroke
// made beforehand with the same events, each sent only once the screen has
// settled after the one before: the right end of the paint along the row
// after each motion (the stroke's smoothing makes the paint trail the
// pointer, so the box a motion fills lies a little behind it). Paint is
// what differs both from the row before the press and from the row the
// press alone leaves: the press takes the brush's hover dab away, as wide
// as the brush, and that is no motion's paint. In the timed strokes a
// motion counts as shown when the paint's end reaches the end it reached in
// the calibration; motions that add nothing of their own (a large brush
// lays a dab every few motions) are not counted. The calibration and the
// timed strokes get the same events, so the program lays the same dabs in
// both. "last" is the time from the release to the screen's final picture
// of the stroke. "first" is the session's first stroke, made before the
// brush is sized and paced as the timed strokes are: the time from its
// press to its first ink; "first_later" is that time in the timed strokes
// (the paint of their first motion that adds some), to compare with. The first motion of a stroke
// waits for the second (the start taper lays both together), so both include two periods of the
// driver, 16 ms. After each stroke Ctrl+Z takes it away again.
//
// Cases: brushes of radius 10 (a line 19 to 20 pixels wide) and 130 (about
// 260 wide; the resize keys reach no size nearer 285), the canvas drawn
// through GL and through a DIB, a new canvas and a 4000 x 3000 picture of
// ten layers (a PSD the benchmark writes). Krita and MyPaint are measured
// with the same driver when they are installed; otherwise their rows are
// skipped.
//
// Counters (milliseconds): p50, p95, p99, max over the motions of three
// timed strokes; last; first; first_later; shown, the share of motions
// whose paint showed before the stroke ended; steal_pct, the share of the
// processors' time the host of a virtual machine took for other work while
// the strokes were timed (the program then waits for nothing of its own).
// "ms" is p50.
//
// The program, its X server and this driver share the processors this
// process may use: run it pinned to two (taskset -c 13,14), as on a
// painter's desktop, where the X server and the program each have one.
//
// Environment: QUILLMERE_PROGRAM names the program (default: the release
// build's, beside this benchmark's folder); LATENCY_STROKES the number of
// timed strokes per case (default 3).

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---------------------------------------------------------------------------
// Processes

struct Child {
    pid_t pid = -1;
};

void stopChild(Child& c) {
    if (c.pid <= 0)
        return;
    kill(c.pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
            c.pid = -1;
            return;
        }
        usleep(20000);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    c.pid = -1;
}

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& logPath, int keepFd = -1) {
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        setpgid(0, 0);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return c;
}

std::string scratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-latency-XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        return "";
    return name.data();
}

// ---------------------------------------------------------------------------
// A 4000 x 3000 PSD of ten layers, each a translucent block of its own
// colour over most of the canvas, rows PackBits-coded.

void put16(std::string& s, uint32_t v) {
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}

void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

// One row of runs: [0, a) the value outside, [a, b) inside, [b, w) outside.
std::string packRow(int w, int a, int b, uint8_t inside, uint8_t outside) {
    std::string out;
    auto run = [&](int n, uint8_t v) {
        while (n > 0) {
            const int k = std::min(n, 128);
            if (k == 1) {
                out.push_back(char(0));
                out.push_back(char(v));
            } else {
                out.push_back(char(257 - k));
                out.push_back(char(v));
            }
            n -= k;
        }
    };
    run(a, outside);
    run(b - a, inside);
    run(w - b, outside);
    return out;
}

bool writeLayeredPsd(const std::string& path, int w, int h, int layers) {
    std::string f;
    f += "8BPS";
    put16(f, 1);
    f.append(6, '\0');
    put16(f, 3);
    put32(f, uint32_t(h));
    put32(f, uint32_t(w));
    put16(f, 8);
    put16(f, 3);
    put32(f, 0); // colour mode data
    put32(f, 0); // image resources

    struct Block {
        int left, top, right, bottom;
        uint8_t rgba[4];
    };
    std::vector<Block> blocks;
    for (int i = 0; i < layers; ++i) {
        Block b{};
        b.left = 100 + i * 60;
        b.top = 80 + i * 40;
        b.right = w - 100 - (layers - 1 - i) * 60;
        b.bottom = h - 80 - (layers - 1 - i) * 40;
        b.rgba[0] = uint8_t(40 + i * 20);
        b.rgba[1] = uint8_t(220 - i * 15);
        b.rgba[2] = uint8_t(120 + (i % 3) * 40);
        b.rgba[3] = 40;
        blocks.push_back(b);
    }
    // Channel data of every layer, in record order: alpha (-1), R, G, B.
    std::vector<std::string> channelData;
    const int ids[4] = {-1, 0, 1, 2};
    for (const Block& b : blocks) {
        for (int c = 0; c < 4; ++c) {
            const uint8_t inside = ids[c] < 0 ? b.rgba[3] : b.rgba[ids[c]];
            const uint8_t outside = ids[c] < 0 ? 0 : 255;
            std::string counts, rows;
            const std::string blank = packRow(w, 0, 0, 0, outside);
            const std::string full = packRow(w, b.left, b.right, inside, outside);
            for (int y = 0; y < h; ++y) {
                const std::string& row = (y >= b.top && y < b.bottom) ? full : blank;
                put16(counts, uint32_t(row.size()));
                rows += row;
            }
            std::string d;
            put16(d, 1);
            d += counts;
            d += rows;
            channelData.push_back(std::move(d));
        }
    }
    std::string info;
    put16(info, uint32_t(layers));
    for (int i = 0; i < layers; ++i) {
        put32(info, 0);
        put32(info, 0);
        put32(info, uint32_t(h));
        put32(info, uint32_t(w));
        put16(info, 4);
        for (int c = 0; c < 4; ++c) {
            put16(info, uint32_t(uint16_t(int16_t(ids[c]))));
            put32(info, uint32_t(channelData[size_t(i) * 4 + size_t(c)].size()));
        }
        info += "8BIMnorm";
        info.push_back(char(255)); // opacity
        info.push_back(0);         // clipping
        info.push_back(0);         // flags
        info.push_back(0);
        const std::string name = "Layer " + std::to_string(i + 1);
        std::string pascal;
        pascal.push_back(char(name.size()));
        pascal += name;
        while (pascal.size() % 4)
            pascal.push_back('\0');
        put32(info, uint32_t(8 + pascal.size()));
        put32(info, 0); // mask
        put32(info, 0); // blending ranges
        info += pascal;
    }
    for (const std::string& d : channelData)
        info += d;
    if (info.size() % 2)
        info.push_back('\0');
    std::string layerSection;
    put32(layerSection, uint32_t(info.size()));
    layerSection += info;
    put32(layerSection, 0); // global mask
    put32(f, uint32_t(layerSection.size()));
    f += layerSection;

    // The merged picture: white, PackBits.
    put16(f, 1);
    const std::string white = packRow(w, 0, 0, 0, 255);
    for (int i = 0; i < 3 * h; ++i)
        put16(f, uint32_t(white.size()));
    for (int i = 0; i < 3 * h; ++i)
        f += white;

    std::ofstream out(path, std::ios::binary);
    out.write(f.data(), std::streamsize(f.size()));
    return bool(out);
}

// ---------------------------------------------------------------------------
// The screen

constexpr int kScreenW = 1600;
constexpr int kScreenH = 1000;
constexpr int kMotions = 200;
constexpr int kStepPx = 4;
constexpr int kPeriodMs = 8;
constexpr int kStartX = 360;
constexpr int kRow = 560;
constexpr int kStripLeft = 40;
constexpr int kStripRight = 1560;
constexpr int kStripRows = 3;
// A screen pixel differs from the one before the stroke by more than this
// sum of channel steps: paint.
constexpr int kPaintedDifference = 30;
// The pause between two reads of the row while a stroke is timed, in
// microseconds: a read takes a few tenths of a millisecond, so the screen is
// still looked at more than a thousand times a second.
constexpr int kPollPauseUs = 250;

struct Strip {
    std::vector<uint32_t> pixels; // kStripRows rows of (kStripRight - kStripLeft)
};

bool readStrip(Display* d, Strip* s) {
    const int w = kStripRight - kStripLeft;
    XImage* image = XGetImage(d, DefaultRootWindow(d), kStripLeft, kRow - kStripRows / 2,
                              unsigned(w), kStripRows, AllPlanes, ZPixmap);
    if (!image)
        return false;
    s->pixels.resize(size_t(w) * kStripRows);
    for (int y = 0; y < kStripRows; ++y)
        for (int x = 0; x < w; ++x)
            s->pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return true;
}

int difference(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum;
}

// The rightmost screen column, at or right of `from`, where the strip
// holds paint: it differs both from the picture before the press and from
// the one the press alone leaves; -1 when none does. The press changes the
// screen by itself (it takes the brush's hover dab away, as wide as the
// brush), and that change is no motion's paint.
int paintEnd(const Strip& s, const Strip& before, const Strip& pressed, int from) {
    const int w = kStripRight - kStripLeft;
    for (int x = w - 1; x >= std::max(0, from - kStripLeft); --x)
        for (int y = 0; y < kStripRows; ++y) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (difference(s.pixels[i], before.pixels[i]) > kPaintedDifference &&
                difference(s.pixels[i], pressed.pixels[i]) > kPaintedDifference)
                return x + kStripLeft;
        }
    return -1;
}

// Pixels that are darker than the baseline by more than the threshold: ink
// (the program's first brush paints black) and not the hover dab the press
// takes away, which only lightens.
int inkedPixels(const Strip& s, const Strip& base) {
    int n = 0;
    for (size_t i = 0; i < s.pixels.size() && i < base.pixels.size(); ++i) {
        int darker = 0;
        for (int shift = 0; shift < 24; shift += 8)
            darker += int((base.pixels[i] >> shift) & 0xFF) - int((s.pixels[i] >> shift) & 0xFF);
        n += darker > kPaintedDifference;
    }
    return n;
}

int differingPixels(const Strip& a, const Strip& b) {
    int n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        n += difference(a.pixels[i], b.pixels[i]) > kPaintedDifference;
    return n;
}

// Polls the strip until it has not changed for `quietMs` (or `limitMs`
// passed); the last picture in *out. False on the limit.
bool settle(Display* d, Strip* out, double quietMs, double limitMs) {
    const auto start = Clock::now();
    Strip last;
    if (!readStrip(d, &last))
        return false;
    auto since = Clock::now();
    while (msSince(start, Clock::now()) < limitMs) {
        Strip now;
        if (!readStrip(d, &now))
            return false;
        if (differingPixels(now, last) > 0) {
            last = std::move(now);
            since = Clock::now();
        } else if (msSince(since, Clock::now()) >= quietMs) {
            *out = std::move(last);
            return true;
        }
        usleep(2000);
    }
    *out = std::move(last);
    return false;
}

// Polls until the test holds for the strip or the limit passes.
bool waitStrip(Display* d, const std::function<bool(const Strip&)>& test, double limitMs) {
    const auto start = Clock::now();
    Strip s;
    while (msSince(start, Clock::now()) < limitMs) {
        if (readStrip(d, &s) && test(s))
            return true;
        usleep(2000);
    }
    return false;
}

// ---------------------------------------------------------------------------
// The driver

void sleepUntil(Clock::time_point t) {
    std::this_thread::sleep_until(t);
}

void motion(Display* d, int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
}

void button(Display* d, bool down) {
    XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
    XFlush(d);
}

void tapKey(Display* d, KeySym sym, KeySym modifier = 0) {
    const KeyCode mod = modifier ? XKeysymToKeycode(d, modifier) : 0;
    const KeyCode key = XKeysymToKeycode(d, sym);
    if (mod)
        XTestFakeKeyEvent(d, mod, True, CurrentTime);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    if (mod)
        XTestFakeKeyEvent(d, mod, False, CurrentTime);
    XFlush(d);
}

int xOf(int motionIndex) {
    return kStartX + (motionIndex + 1) * kStepPx;
}

// ---------------------------------------------------------------------------
// The processors' time taken by the host

// The jiffies the processors this process may run on have spent, in all
// and stolen: on a virtual machine the host may run something else on a
// processor the guest thinks busy, and the program then waits for nothing
// it does. Read from /proc/stat.
struct ProcessorTimes {
    unsigned long long total = 0, steal = 0;
};

ProcessorTimes processorTimes() {
    ProcessorTimes t;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return t;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        int cpu = -1;
        unsigned long long v[8] = {};
        if (std::sscanf(line.c_str(), "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0],
                        &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) != 9 ||
            cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed))
            continue;
        for (unsigned long long x : v)
            t.total += x;
        t.steal += v[7];
    }
    return t;
}

// ---------------------------------------------------------------------------
// One case

struct Result {
    std::vector<double> latencies;
    std::vector<double> lasts;
    std::vector<double> firsts; // the timed strokes' press to first pixels
    double first = -1;
    double stealPercent = -1; // of the processors' time while the strokes were timed
    int counted = 0, shown = 0;
    bool ok = false;
    std::string note;
};

struct Session {
    Display* driver = nullptr;
    Display* poller = nullptr;
    Strip base;    // the row before a stroke, the pointer resting where it starts
    Strip pressed; // the row once the press alone has been taken
};

std::string& serverDisplay() {
    static std::string name;
    return name;
}

// With LATENCY_DEBUG set, the screen into a PNG (ImageMagick's import).
void shot(const std::string& path) {
    if (std::getenv("LATENCY_DEBUG"))
        (void)std::system(("DISPLAY=" + serverDisplay() + " import -window root " + path).c_str());
}

// The stroke sent slowly: the paint's end after each motion, the picture
// after the release.
bool calibrate(Session& s, std::vector<int>* ends, Strip* finalStrip) {
    ends->assign(kMotions, -1);
    motion(s.driver, kStartX, kRow);
    button(s.driver, true);
    (void)settle(s.poller, &s.pressed, 60, 2000);
    Strip settled;
    for (int i = 0; i < kMotions; ++i) {
        motion(s.driver, xOf(i), kRow);
        (void)settle(s.poller, &settled, 40, 1500);
        (*ends)[size_t(i)] = paintEnd(settled, s.base, s.pressed, kStartX);
    }
    button(s.driver, false);
    (void)settle(s.poller, finalStrip, 150, 5000);
    return true;
}

bool undoStroke(Session& s) {
    tapKey(s.driver, XK_z, XK_Control_L);
    // The pointer back where the strokes start: the brush's outline that
    // follows it shows there again, as in the picture before the stroke.
    motion(s.driver, kStartX, kRow);
    const bool gone = waitStrip(
        s.poller, [&](const Strip& now) { return differingPixels(now, s.base) <= 2; }, 10000);
    if (!gone && std::getenv("LATENCY_DEBUG")) {
        Strip now;
        if (readStrip(s.poller, &now)) {
            const int w = kStripRight - kStripLeft;
            std::fprintf(stderr, "after undo %d pixels differ:", differingPixels(now, s.base));
            int shown = 0;
            for (size_t i = 0; i < now.pixels.size() && shown < 12; ++i)
                if (difference(now.pixels[i], s.base.pixels[i]) > kPaintedDifference) {
                    std::fprintf(stderr, " (%d,%d %06x/%06x)", int(i % size_t(w)) + kStripLeft,
                                 int(i / size_t(w)), now.pixels[i], s.base.pixels[i]);
                    ++shown;
                }
            std::fprintf(stderr, "\n");
        }
    }
    return gone;
}

struct Sample {
    Clock::time_point t;
    int end;
    bool final;
};

void timedStroke(Session& s, const std::vector<int>& ends, const Strip& finalStrip, Result* r) {
    std::vector<Clock::time_point> sent(kMotions);
    std::atomic<bool> hasReleased{false};
    Clock::time_point released;
    std::vector<Sample> samples;
    samples.reserve(20000);
    // Reads the row until the stroke's final picture shows after the
    // release, or 3 s after it.
    int closest = 1 << 30;
    std::thread poll([&] {
        Strip now;
        while (readStrip(s.poller, &now)) {
            const auto t = Clock::now();
            const int off = differingPixels(now, finalStrip);
            if (hasReleased.load())
                closest = std::min(closest, off);
            const bool final = off <= 2;
            samples.push_back({t, paintEnd(now, s.base, s.pressed, kStartX), final});
            if (hasReleased.load() && t >= released &&
                (final || msSince(released, t) > 3000))
                break;
            // A breath between reads: read back to back, the X server would
            // spend its processor on this connection alone, which no desktop
            // asks of it, and the program's requests would wait behind ours.
            usleep(kPollPauseUs);
        }
    });
    motion(s.driver, kStartX, kRow);
    button(s.driver, true);
    const auto pressed = Clock::now();
    const auto t0 = pressed + std::chrono::milliseconds(kPeriodMs);
    for (int i = 0; i < kMotions; ++i) {
        sleepUntil(t0 + std::chrono::milliseconds(i * kPeriodMs));
        sent[size_t(i)] = Clock::now();
        motion(s.driver, xOf(i), kRow);
    }
    sleepUntil(t0 + std::chrono::milliseconds(kMotions * kPeriodMs));
    released = Clock::now();
    button(s.driver, false);
    hasReleased = true;
    poll.join();
    if (std::getenv("LATENCY_DEBUG"))
        std::fprintf(stderr, "after the release the row came within %d pixels of the final one\n",
                     closest);

    int previous = -1;
    const int countedBefore = r->counted;
    for (int i = 0; i < kMotions; ++i) {
        const int target = ends[size_t(i)];
        if (target <= previous || target < 0) {
            previous = std::max(previous, target);
            continue;
        }
        previous = target;
        ++r->counted;
        for (const Sample& x : samples) {
            if (x.t < sent[size_t(i)] || x.end < target)
                continue;
            // The stroke's first paint: that of its first motion that adds some.
            if (r->counted == countedBefore + 1)
                r->firsts.push_back(msSince(pressed, x.t));
            r->latencies.push_back(msSince(sent[size_t(i)], x.t));
            if (x.t < released)
                ++r->shown;
            break;
        }
    }
    for (const Sample& x : samples)
        if (x.t >= released && x.final) {
            r->lasts.push_back(msSince(released, x.t));
            break;
        }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size())) - 1));
    return v[i];
}

// ---------------------------------------------------------------------------
// Programs

struct Program {
    std::string name;
    std::vector<std::string> argv; // the file to open is appended
    std::vector<std::string> env;
    bool ownResize = true; // the bracket keys size the brush
    bool splash = false;   // a start-up splash shows over the main window, then goes
};

// The program's main window (a large one), or 0; the tallest smaller window
// shown meanwhile (a start-up message, the splash) in *message.
Window findMainWindow(Display* d, XWindowAttributes* message) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    Window best = 0;
    message->width = 0;
    message->height = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (a.width >= 800 && a.height >= 600)
            best = children[i];
        else if (a.width >= 100 && a.height >= 40 && a.height > message->height)
            *message = a;
    }
    if (children)
        XFree(children);
    return best;
}

std::string titleOf(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

Child& server() {
    static Child c;
    return c;
}

bool startServer() {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
    // -noreset: between two cases no client is connected, and a server that
    // resets then refuses the next case's first connection.
    server() = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                      "-noreset"},
                     {},
                     "/dev/null", fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(fds[0]);
    if (number.empty())
        return false;
    serverDisplay() = ":" + number;
    return true;
}

std::string quillmerePath() {
    if (const char* p = std::getenv("QUILLMERE_PROGRAM"); p && *p)
        return p;
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string();
    // build/<preset>/bench/latency/bench_latency -> build/<preset>/program/
    for (int i = 0; i < 3 && !dir.empty(); ++i)
        dir = dir.substr(0, dir.rfind('/'));
    return dir + "/program/QuillmereNuvexEdition";
}

bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string& psdPath() {
    static std::string path;
    return path;
}

std::string& scratch() {
    static std::string folder = scratchFolder();
    return folder;
}

Result runCase(const Program& p, bool largePicture, float radius) {
    Result r;
    Session s;
    s.driver = XOpenDisplay(serverDisplay().c_str());
    s.poller = XOpenDisplay(serverDisplay().c_str());
    if (!s.driver || !s.poller) {
        r.note = "no display";
        return r;
    }
    const std::string home = scratch() + "/home-" + p.name + (largePicture ? "-large" : "-new") +
                             "-" + std::to_string(int(radius));
    mkdir(home.c_str(), 0700);
    mkdir((home + "/run").c_str(), 0700);
    std::vector<std::string> env = p.env;
    env.push_back("DISPLAY=" + serverDisplay());
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
    std::vector<std::string> argv = p.argv;
    if (largePicture)
        argv.push_back(psdPath());
    Child program = spawn(argv, env, home + "/program.log");

    // Ready: the main window shows, names the picture when one was opened,
    // the start-up splash (when the program has one) has come and gone, and
    // the row to be painted has been still for a second. The splash is a
    // modal window over the canvas: strokes sent while it shows go nowhere.
    const auto started = Clock::now();
    Window main = 0;
    bool splashSeen = !p.splash;
    while (msSince(started, Clock::now()) < 180000) {
        XWindowAttributes message;
        main = findMainWindow(s.poller, &message);
        if (!main) {
            // A message before the main window (a software OpenGL driver is
            // reported) is answered with its default button, the pointer
            // over it for the focus. Once the main window shows, smaller
            // windows are the program's own (palettes, tooltips, the
            // progress of the picture's opening, whose default button would
            // cancel it) and are left alone.
            if (message.width > 0 && message.height < 300) {
                motion(s.driver, message.x + message.width / 2, message.y + message.height / 2);
                tapKey(s.driver, XK_Return);
            }
            usleep(20000);
            continue;
        }
        // The splash lies over the main window and goes by itself.
        if (message.height >= 300) {
            splashSeen = true;
            usleep(20000);
            continue;
        }
        if (splashSeen &&
            (!largePicture || titleOf(s.poller, main).find("latency") != std::string::npos))
            break;
        main = 0;
        usleep(20000);
    }
    if (!main) {
        r.note = "no main window";
        stopChild(program);
        XCloseDisplay(s.driver);
        XCloseDisplay(s.poller);
        return r;
    }
    motion(s.driver, kScreenW / 2, kRow - 200);
    // The row shows the canvas (the server's empty screen is black), then
    // holds still for a second.
    (void)waitStrip(
        s.poller,
        [](const Strip& now) {
            size_t lit = 0;
            for (uint32_t pixel : now.pixels)
                lit += pixel != 0;
            return lit * 2 > now.pixels.size();
        },
        120000);
    Strip still;
    (void)settle(s.poller, &still, 1500, 60000);

    // The session's first stroke, before anything else touches the brush: a
    // press and a drag with the brush the program starts with. "first"
    // is the time from the press to its first pixels.
    motion(s.driver, kStartX, kRow);
    (void)settle(s.poller, &s.base, 500, 10000);
    button(s.driver, true);
    const auto pressed = Clock::now();
    // (The brush the program starts with is a thin pencil: the drag, paced
    // as the timed strokes are, goes on until its line shows.)
    {
        const auto t0 = pressed + std::chrono::milliseconds(kPeriodMs);
        Strip now;
        for (int i = 0; i < kMotions && r.first < 0; ++i) {
            sleepUntil(t0 + std::chrono::milliseconds(i * kPeriodMs));
            motion(s.driver, xOf(i), kRow);
            const auto next = t0 + std::chrono::milliseconds((i + 1) * kPeriodMs);
            while (r.first < 0 && Clock::now() < next && readStrip(s.poller, &now)) {
                if (inkedPixels(now, s.base) > 0)
                    r.first = msSince(pressed, Clock::now());
                else
                    usleep(kPollPauseUs);
            }
        }
    }
    shot(home + "/first.png");
    button(s.driver, false);
    (void)settle(s.poller, &still, 150, 5000);
    if (!undoStroke(s))
        r.note = "the first stroke did not go";

    if (p.ownResize) {
        // Up to the largest size, then down the steps of the resize keys:
        // 255, 205, 155, 130, 105, 80, 70, 60, 50, 40, 35, 30, 25, 20, 15, 10.
        for (int i = 0; i < 40; ++i)
            tapKey(s.driver, XK_bracketright);
        const float sizes[] = {255, 205, 155, 130, 105, 80, 70, 60, 50, 40,
                               35,  30,  25,  20,  15,  10};
        for (float size : sizes) {
            if (size <= radius)
                break;
            tapKey(s.driver, XK_bracketleft);
        }
    }
    shot(home + "/sized.png");
    // The pointer rests where the stroke starts, its hover dab shown.
    motion(s.driver, kStartX, kRow);
    (void)settle(s.poller, &s.base, 500, 10000);

    std::vector<int> ends;
    Strip finalStrip;
    calibrate(s, &ends, &finalStrip);
    if (std::getenv("LATENCY_DEBUG")) {
        std::fprintf(stderr, "%s: paint ends after each motion:", home.c_str());
        for (int e : ends)
            std::fprintf(stderr, " %d", e);
        std::fprintf(stderr, "\n");
        (void)std::system(("DISPLAY=" + serverDisplay() + " import -window root " + home +
                           "/calibrated.png").c_str());
    }
    if (!undoStroke(s))
        r.note = "the calibration stroke did not go";
    int strokes = 3;
    if (const char* n = std::getenv("LATENCY_STROKES"); n && std::atoi(n) > 0)
        strokes = std::atoi(n);
    const ProcessorTimes before = processorTimes();
    for (int k = 0; k < strokes; ++k) {
        timedStroke(s, ends, finalStrip, &r);
        shot(home + "/stroke-" + std::to_string(k) + ".png");
        if (!undoStroke(s)) {
            shot(home + "/undo-failed-" + std::to_string(k) + ".png");
            r.note = "a stroke did not go";
            break;
        }
    }
    const ProcessorTimes after = processorTimes();
    if (after.total > before.total)
        r.stealPercent =
            100.0 * double(after.steal - before.steal) / double(after.total - before.total);
    r.ok = !r.latencies.empty();
    stopChild(program);
    XCloseDisplay(s.driver);
    XCloseDisplay(s.poller);
    return r;
}

void report(benchmark::State& state, const std::string& name, const Result& r) {
    for (auto _ : state)
        state.SetIterationTime(std::max(percentile(r.latencies, 0.5), 0.0) / 1000.0);
    if (!r.ok) {
        state.SkipWithError(("no measurement: " + r.note).c_str());
        return;
    }
    const double p50 = percentile(r.latencies, 0.5);
    state.counters["ms"] = p50;
    state.counters["p50"] = p50;
    state.counters["p95"] = percentile(r.latencies, 0.95);
    state.counters["p99"] = percentile(r.latencies, 0.99);
    state.counters["max"] = percentile(r.latencies, 1.0);
    state.counters["last"] = percentile(r.lasts, 0.5);
    state.counters["first"] = r.first;
    state.counters["first_later"] = percentile(r.firsts, 0.5);
    state.counters["steal_pct"] = r.stealPercent;
    state.counters["shown"] = r.counted ? double(r.shown) / double(r.counted) : 0.0;
    std::printf("%-40s p50 %7.1f  p95 %7.1f  p99 %7.1f  max %7.1f  last %7.1f  first %7.1f"
                " (later %.1f) ms  (%zu motions, %.1f%% stolen%s%s)\n",
                name.c_str(), p50, percentile(r.latencies, 0.95), percentile(r.latencies, 0.99),
                percentile(r.latencies, 1.0), percentile(r.lasts, 0.5), r.first,
                percentile(r.firsts, 0.5), r.latencies.size(), r.stealPercent,
                r.note.empty() ? "" : ", ", r.note.c_str());
    std::fflush(stdout);
}

void registerCases() {
    std::vector<Program> programs;
    const std::string ours = quillmerePath();
    programs.push_back({"gl", {ours, "/NOCHECK"},
                        {"KLV_DISABLE_ICD_CHECK=1", "KLV_BLOCK_NOTIFICATION=1"}, true, true});
    programs.push_back({"dib", {ours, "/NOCHECK"}, {"KLV_BLOCK_NOTIFICATION=1"}, true, true});
    // The peers keep their own brush sizes; they run only when installed.
    if (onPath("krita"))
        programs.push_back({"krita", {"krita", "--nosplash"}, {}, false});
    if (onPath("mypaint"))
        programs.push_back({"mypaint", {"mypaint"}, {}, false});
    for (const Program& p : programs)
        for (bool large : {false, true})
            for (float radius : {10.0f, 130.0f}) {
                const std::string name = p.name + (large ? "/4000x3000x10" : "/new") +
                                         "/radius:" + std::to_string(int(radius));
                benchmark::RegisterBenchmark(name.c_str(),
                                             [p, large, radius, name](benchmark::State& state) {
                                                 report(state, name, runCase(p, large, radius));
                                             })
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
}

} // namespace

// A window that goes while it is looked at (the splash closing between the
// listing of the windows and the question about one) is no fault of the
// benchmark's: the request's error is ignored, not fatal.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(&ignoreXError);
    if (scratch().empty() || !startServer()) {
        std::fprintf(stderr, "the virtual X server did not start\n");
        return 1;
    }
    psdPath() = scratch() + "/latency-4000x3000x10.psd";
    if (!writeLayeredPsd(psdPath(), 4000, 3000, 10)) {
        std::fprintf(stderr, "cannot write %s\n", psdPath().c_str());
        stopChild(server());
        return 1;
    }
    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopChild(server());
    std::string clean = "rm -rf '" + scratch() + "'";
    if (!std::getenv("LATENCY_DEBUG") && std::system(clean.c_str()) != 0)
        std::fprintf(stderr, "left %s behind\n", scratch().c_str());
    return 0;
}
