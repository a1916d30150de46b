/*
 * Shares pictures through the X selection CLIPBOARD by funnelling the work into one thread that
 * uses the X connection. The public functions at the end hand a task to Service::call, which
 * queues it, wakes the thread through an eventfd and blocks until the result is there. The thread
 * alternates between queued tasks and X events. A task that needs an answer waits in waitFor,
 * which passes unrelated events on to dispatch, so other programs are still served meanwhile. The
 * offer and the running transfers belong to that thread and have no lock; the mutex covers just
 * the task queue.
 */
#include "Components/Platform/Clipboard/ClipboardX11Private.h"

#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/Clipboard/ClipboardFormats.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace PlatClipboardX11 {
namespace {

// How long a request to another program may take, per step. An owner
// converts on the first request for a type (a large picture into PNG takes
// seconds, more on a busy machine), and the wait ends as soon as its answer
// comes: the limit only ends the wait for an owner that never answers
// (GTK gives up on a silent owner after the same 30 seconds).
constexpr int kStepTimeoutMs = 30000;
// A transfer to another program that makes no progress for this long is
// dropped.
constexpr uint64_t kStalledTransferMs = 10000;
// The most bytes one INCR step carries; continueTransfer cuts the last step to what is left.
constexpr size_t kIncrChunk = 64 * 1024;

// Uses the steady clock, so a change of the wall-clock time neither shortens nor prolongs a
// time-out.
uint64_t nowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// What this process offers while it holds the selection, converted on
// first request.
struct Offer {
    std::vector<uint8_t> tiff; ///< CF_TIFF bytes, empty when none
    std::vector<uint8_t> dib;  ///< CF_DIB bytes, empty when none
    // Results by MIME type, kept for later requests. A null pointer records a conversion that
    // failed, so it is not tried again.
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> converted;

    // PNG is listed as soon as either block exists, before any conversion has been tried. A
    // request for a listed type can therefore still end in a refusal.
    std::vector<std::string> types() const {
        std::vector<std::string> t;
        if (!tiff.empty())
            t.push_back("image/tiff");
        if (!dib.empty())
            t.push_back("image/bmp");
        if (!tiff.empty() || !dib.empty())
            t.push_back("image/png");
        return t;
    }

    // Answers null when the type cannot be made. Call it only for a name that types() lists: any
    // other name would also leave a null entry in the map.
    std::shared_ptr<const std::vector<uint8_t>> bytesFor(const std::string& type) {
        auto known = converted.find(type);
        if (known != converted.end())
            return known->second;
        auto made = std::make_shared<std::vector<uint8_t>>();
        bool ok = false;
        if (type == "image/tiff" && !tiff.empty()) {
            *made = tiff;
            ok = true;
        } else if (type == "image/bmp" && !dib.empty()) {
            ok = platBmpFileFromPackedDib(dib.data(), dib.size(), made.get());
        } else if (type == "image/png") {
            // The TIFF is tried first because it keeps its alpha; the DIB is used when there is no
            // TIFF or its conversion fails.
            ok = (!tiff.empty() && platPngFromPicture(tiff.data(), tiff.size(), made.get())) ||
                 (!dib.empty() && platPngFromPackedDib(dib.data(), dib.size(), made.get()));
        }
        if (!ok)
            made.reset();
        converted[type] = made;
        return made;
    }
};

// One answer to another program that goes in INCR steps.
struct Transfer {
    ::Window requestor = 0;
    // The property on the requestor's window that carries the steps. Together with the window it
    // identifies the transfer when a deletion is reported.
    Atom property = 0;
    Atom type = 0;
    // Shared with the offer's cache, so the bytes stay alive when publishNow replaces the offer in
    // the middle of a transfer.
    std::shared_ptr<const std::vector<uint8_t>> data;
    size_t offset = 0;
    bool ended = false; ///< the closing empty step was sent
    // The time of the last step, from nowMs(); dropStalledTransfers measures the pause from here.
    uint64_t lastMs = 0;
};

// Holds the connection, the window and the state of the selection. The methods ending in Now, and
// currentOwner, touch these without a lock, so other threads must reach them through call().
class Service {
public:
    static Service* instance() {
        // The initializer runs once, under the language's lock for local statics, and its answer
        // is kept: after a failed open, later calls get null without another attempt. An opened
        // service is never deleted, because its detached thread goes on using it.
        static Service* service = [] {
            if (std::strcmp(platWindowBackendName(), "x11") != 0)
                return static_cast<Service*>(nullptr);
            auto* s = new Service;
            if (!s->open()) {
                delete s;
                return static_cast<Service*>(nullptr);
            }
            return s;
        }();
        return service;
    }

    // Runs the task on the service thread and waits for it.
    template <class Task> auto call(Task task) -> decltype(task()) {
        using Result = decltype(task());
        // The queued lambda refers to these locals by reference, which holds because this function
        // does not return before `finished` is set. It must not be called on the service thread:
        // that thread would wait for a task only it can run.
        std::mutex done;
        std::condition_variable doneSignal;
        bool finished = false;
        Result result{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back([&] {
                result = task();
                // The lock is held across the notification, so the waiting thread cannot return
                // and destroy the mutex and the condition variable while they are still in use
                // here.
                std::lock_guard<std::mutex> doneLock(done);
                finished = true;
                doneSignal.notify_one();
            });
        }
        // The task is queued before the wake-up is written, so the thread finds it once poll
        // returns. Several writes add up in the eventfd and are cleared by one read.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wake_, &one, sizeof one);
        std::unique_lock<std::mutex> wait(done);
        doneSignal.wait(wait, [&] { return finished; });
        return result;
    }

    bool publishNow(const std::vector<std::pair<UINT, std::vector<uint8_t>>>& formats) {
        Offer offer;
        for (const auto& [format, bytes] : formats) {
            if (format == CF_TIFF)
                offer.tiff = bytes;
            else if (format == CF_DIB)
                offer.dib = bytes;
        }
        offer_ = std::move(offer);
        // A time from the server for the claim: a change of a property of
        // our own window comes back with it.
        XChangeProperty(display_, window_, timeAtom_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(display_);
        // Stays CurrentTime when the server's event does not arrive within the step's time-out.
        Time when = CurrentTime;
        XEvent event;
        if (waitFor(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window_ &&
                           e.xproperty.atom == timeAtom_;
                },
                &event))
            when = event.xproperty.time;
        XSetSelectionOwner(display_, clipboard_, window_, when);
        // XSetSelectionOwner reports no result, and the server ignores a claim older than the last
        // change of owner. Asking who holds the selection now is what tells whether the claim
        // worked.
        owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
        ownedSince_ = when;
        return owned_.load();
    }

    Owner currentOwner() {
        const ::Window holder = XGetSelectionOwner(display_, clipboard_);
        if (holder == None)
            return Owner::Nobody;
        return holder == window_ ? Owner::Us : Owner::Other;
    }

    // Asks the holder to write the data into transferAtom_ on our window, waits for its
    // SelectionNotify and then reads the property, in steps if the holder chose INCR. On false,
    // `bytes` may hold part of the data. When this process is the holder, the request comes back
    // as an event that waitFor hands to serve.
    bool fetchNow(const std::string& type, std::vector<uint8_t>* bytes, Atom* typeOut = nullptr,
                  int* formatOut = nullptr) {
        bytes->clear();
        const Atom target = XInternAtom(display_, type.c_str(), False);
        // Removes what an abandoned earlier fetch may have left, so old data is not taken for the
        // new answer.
        XDeleteProperty(display_, window_, transferAtom_);
        XConvertSelection(display_, clipboard_, target, transferAtom_, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        if (!waitFor(
                [&](const XEvent& e) {
                    return e.type == SelectionNotify && e.xselection.requestor == window_ &&
                           e.xselection.selection == clipboard_;
                },
                &event) ||
            event.xselection.property == None)
            return false;
        Atom actualType = None;
        int format = 0;
        if (!readProperty(bytes, &actualType, &format))
            return false;
        // readProperty has already deleted the INCR marker, and that deletion is the holder's
        // signal to write the first step.
        if (actualType == incr_) {
            // The holder answers in steps: each step replaces the
            // property after we delete it; an empty one ends.
            bytes->clear();
            for (;;) {
                if (!waitFor(
                        [&](const XEvent& e) {
                            // Our own deletions raise PropertyNotify on the same property too; the
                            // state tells them from a new step.
                            return e.type == PropertyNotify && e.xproperty.window == window_ &&
                                   e.xproperty.atom == transferAtom_ &&
                                   e.xproperty.state == PropertyNewValue;
                        },
                        &event))
                    return false;
                std::vector<uint8_t> step;
                if (!readProperty(&step, &actualType, &format))
                    return false;
                if (step.empty())
                    break;
                // readProperty limits a single property; this check limits the sum of the steps.
                if (bytes->size() + step.size() > kPlatClipboardMaxBytes)
                    return false;
                bytes->insert(bytes->end(), step.begin(), step.end());
            }
        }
        // After an INCR transfer this is the type of the last property read, not INCR.
        if (typeOut)
            *typeOut = actualType;
        if (formatOut)
            *formatOut = format;
        return true;
    }

    // Atoms are fetched like any other data, as the target TARGETS, and turned into names. An
    // answer whose format is not 32 is refused, since it cannot be a list of atoms.
    bool targetsNow(std::vector<std::string>* types) {
        types->clear();
        std::vector<uint8_t> bytes;
        Atom type = None;
        int format = 0;
        if (!fetchNow("TARGETS", &bytes, &type, &format) || format != 32)
            return false;
        // Items of format 32 arrive as longs.
        const size_t count = bytes.size() / sizeof(long);
        std::vector<Atom> atoms(count);
        for (size_t i = 0; i < count; ++i) {
            long value;
            // Copied because the byte buffer is not typed as longs. Where a long has 8 bytes, 24
            // bytes give 3 atoms, although each atom has 32 bits in the protocol.
            std::memcpy(&value, bytes.data() + i * sizeof(long), sizeof(long));
            atoms[i] = Atom(value);
        }
        for (Atom a : atoms) {
            if (a == None)
                continue;
            char* name = XGetAtomName(display_, a);
            if (name) {
                types->push_back(name);
                XFree(name);
            }
        }
        return true;
    }

    bool owned() const { return owned_.load(); }

private:
    // Runs on the thread that first asks for the service. The X calls here are finished before the
    // service thread starts, so the connection is not used by two threads at once.
    bool open() {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0,
                                InputOnly, CopyFromParent, 0, nullptr);
        // Without this mask neither the time stamp in publishNow nor the steps of an incoming INCR
        // transfer would be reported.
        XSelectInput(display_, window_, PropertyChangeMask);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        timestamp_ = XInternAtom(display_, "TIMESTAMP", False);
        incr_ = XInternAtom(display_, "INCR", False);
        transferAtom_ = XInternAtom(display_, "QUILLMERE_SELECTION", False);
        timeAtom_ = XInternAtom(display_, "QUILLMERE_TIME", False);
        // Zero from the extended call means the server lacks big requests, so the ordinary limit
        // applies.
        const long limit = XExtendedMaxRequestSize(display_) ? XExtendedMaxRequestSize(display_)
                                                             : XMaxRequestSize(display_);
        // The limit counts 4-byte units, and 256 bytes are left for the request's header. A limit
        // of 65535 gives 262140 - 256 = 261884 bytes; larger limits are capped at 262144.
        incrThreshold_ = std::min<size_t>(size_t(limit) * 4 - 256, 256 * 1024);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0)
            return false;
        XFlush(display_);
        thread_ = std::thread([this] { run(); });
        thread_.detach(); // serves until the process ends
        return true;
    }

    void run() {
        for (;;) {
            std::deque<std::function<void()>> now;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The queue is taken over in one swap and run without the lock, so other threads
                // can add tasks while a long fetch is going on. Those tasks run in the next round.
                now.swap(tasks_);
            }
            for (auto& task : now)
                task();
            drainEvents();
            dropStalledTransfers();
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
            // Xlib may already have read events into its own queue. The socket would then look
            // idle, and poll could sleep while they wait.
            if (XPending(display_) > 0)
                continue;
            // With transfers running, the thread wakes at least once a second so that stalled ones
            // are dropped even when nothing happens; otherwise it sleeps until an event or a task
            // comes.
            const int r = ::poll(fds, 2, transfers_.empty() ? -1 : 1000);
            if (r < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
            }
        }
    }

    void drainEvents() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            dispatch(event);
        }
    }

    // Waits for an event that `wanted` accepts (answering every other one
    // meanwhile); false after the step's time-out.
    template <class Wanted> bool waitFor(Wanted wanted, XEvent* found) {
        // The deadline is fixed for the whole wait: unrelated events are handled but do not extend
        // it.
        const uint64_t deadline = nowMs() + kStepTimeoutMs;
        for (;;) {
            // XPending also flushes our buffered requests, so the one whose answer is awaited has
            // left before poll sleeps.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (wanted(event)) {
                    *found = event;
                    return true;
                }
                dispatch(event);
            }
            const uint64_t now = nowMs();
            if (now >= deadline)
                return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            const int r = ::poll(&fd, 1, int(deadline - now));
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    // Reads and deletes our transfer property.
    bool readProperty(std::vector<uint8_t>* bytes, Atom* type, int* format) {
        // Reads in rounds of at most 1 << 20 units of 4 bytes, which is 4 MiB. A missing property
        // reads as empty and still answers true.
        bytes->clear();
        long offset = 0;
        for (;;) {
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, window_, transferAtom_, offset, 1 << 20, False,
                                   AnyPropertyType, type, format, &items, &after,
                                   &data) != Success)
                return false;
            // Xlib hands over format 32 items as longs and format 16 items as shorts, so their
            // size in memory can differ from their size in the protocol.
            const size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
            if (data) {
                if (bytes->size() + items * unit > kPlatClipboardMaxBytes) {
                    XFree(data);
                    return false;
                }
                bytes->insert(bytes->end(), data, data + items * unit);
                XFree(data);
            }
            // Offsets count 32-bit units of the property's bytes.
            offset += long(items * size_t(*format) / 32);
            if (after == 0 || items == 0)
                break;
        }
        // Deleted only after the last round, since in an INCR transfer the deletion asks the
        // holder for the next step.
        XDeleteProperty(display_, window_, transferAtom_);
        XFlush(display_);
        return true;
    }

    // Called from the main loop and from within waitFor, so it can run in the middle of a task.
    void dispatch(const XEvent& event) {
        switch (event.type) {
        case SelectionRequest:
            serve(event.xselectionrequest);
            break;
        case SelectionClear:
            if (event.xselectionclear.selection == clipboard_) {
                owned_ = false;
                offer_ = Offer();
                transfers_.clear();
            }
            break;
        case PropertyNotify:
            // Our own writes to a requestor's property are reported as new values; only a deletion
            // means that the requestor has taken the data.
            if (event.xproperty.state == PropertyDelete)
                continueTransfer(event.xproperty.window, event.xproperty.atom);
            break;
        default:
            break;
        }
    }

    // Sends a SelectionNotify in every case, since the requestor waits for one. The reply's
    // property stays None, which means refusal, unless a branch below has written the data.
    void serve(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // Old requestors name no property: the target is used instead.
        const Atom property = request.property != None ? request.property : request.target;
        if (owned_ && request.selection == clipboard_) {
            if (request.target == targets_) {
                // Longs, because Xlib expects format 32 data in that form whatever the width of a
                // long.
                std::vector<long> atoms{long(targets_), long(timestamp_)};
                for (const std::string& type : offer_.types())
                    atoms.push_back(long(XInternAtom(display_, type.c_str(), False)));
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32,
                                PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                                int(atoms.size()));
                reply.property = property;
            } else if (request.target == timestamp_) {
                long when = long(ownedSince_);
                XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32,
                                PropModeReplace, reinterpret_cast<unsigned char*>(&when), 1);
                reply.property = property;
            } else {
                char* name = XGetAtomName(display_, request.target);
                const std::string type = name ? name : "";
                if (name)
                    XFree(name);
                const std::vector<std::string> offered = offer_.types();
                std::shared_ptr<const std::vector<uint8_t>> data;
                // Checked before bytesFor, so that requests for unknown names do not fill the
                // cache with null entries.
                if (std::find(offered.begin(), offered.end(), type) != offered.end())
                    data = offer_.bytesFor(type);
                if (data && data->size() > incrThreshold_) {
                    // Deletions must be selected before the marker is written, or the requestor's
                    // first one could go unnoticed and the transfer would never start.
                    XSelectInput(display_, request.requestor, PropertyChangeMask);
                    // An INCR marker carries the size as a hint; the data itself follows from
                    // continueTransfer.
                    long size = long(data->size());
                    XChangeProperty(display_, request.requestor, property, incr_, 32,
                                    PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
                    Transfer t;
                    t.requestor = request.requestor;
                    t.property = property;
                    t.type = request.target;
                    t.data = data;
                    t.lastMs = nowMs();
                    transfers_.push_back(t);
                    reply.property = property;
                } else if (data) {
                    XChangeProperty(display_, request.requestor, property, request.target, 8,
                                    PropModeReplace, data->data(), int(data->size()));
                    reply.property = property;
                }
            }
        }
        XEvent out;
        out.xselection = reply;
        XSendEvent(display_, request.requestor, False, 0, &out);
        XFlush(display_);
    }

    // The requestor took a step: the next one, or the empty closing one.
    void continueTransfer(::Window window, Atom property) {
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
            if (it->requestor != window || it->property != property)
                continue;
            if (it->ended) {
                transfers_.erase(it);
                return;
            }
            const size_t left = it->data->size() - it->offset;
            const size_t step = std::min(left, kIncrChunk);
            XChangeProperty(display_, window, property, it->type, 8, PropModeReplace,
                            it->data->data() + it->offset, int(step));
            it->offset += step;
            // A step of zero bytes occurs only when everything has been sent, and an empty
            // property is how INCR marks the end.
            it->ended = step == 0;
            it->lastMs = nowMs();
            XFlush(display_);
            return;
        }
    }

    // Covers requestors that quit or stop reading: without it their transfers would stay in the
    // list and keep the picture's bytes in memory.
    void dropStalledTransfers() {
        const uint64_t now = nowMs();
        transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(),
                                        [now](const Transfer& t) {
                                            return now - t.lastMs > kStalledTransferMs;
                                        }),
                         transfers_.end());
    }

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, timestamp_ = 0, incr_ = 0, transferAtom_ = 0,
         timeAtom_ = 0;
    // Data above this size goes out through INCR; open() sets it from the server's request limit.
    size_t incrThreshold_ = 256 * 1024;
    int wake_ = -1;
    std::thread thread_;
    // Guards tasks_ and nothing else.
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    Offer offer_;
    // Atomic, so owned() can read it without going through call(). It decides whether serve
    // answers from offer_.
    std::atomic<bool> owned_{false};
    // The time used for the claim, given to requestors that ask for TIMESTAMP.
    Time ownedSince_ = CurrentTime;
    std::vector<Transfer> transfers_;
};

} // namespace

// The first use of any of these functions opens the connection and starts the thread.
bool active() {
    return Service::instance() != nullptr;
}

bool publish(const std::vector<std::pair<UINT, std::vector<uint8_t>>>& formats) {
    Service* s = Service::instance();
    return s && s->call([&] { return s->publishNow(formats); });
}

// Answers Nobody when there is no service, the same as for a selection without a holder; active()
// tells the two apart.
Owner owner() {
    Service* s = Service::instance();
    return s ? s->call([&] { return s->currentOwner(); }) : Owner::Nobody;
}

bool targets(std::vector<std::string>* types) {
    Service* s = Service::instance();
    return s && s->call([&] { return s->targetsNow(types); });
}

// Blocks the caller while the holder converts and sends. The time-out applies to each step, so a
// long INCR transfer may take longer in total.
bool fetch(const std::string& type, std::vector<uint8_t>* bytes) {
    Service* s = Service::instance();
    return s && s->call([&] { return s->fetchNow(type, bytes); });
}

} // namespace PlatClipboardX11
