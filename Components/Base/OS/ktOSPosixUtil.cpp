#include "Components/Base/OS/ktOSPosixPrivate.h"

#include "Components/Base/OS/ktOSFileUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ktString::IString;

namespace ktOS {

void seedRandom() {
    // The time alone would give processes started in the same second the
    // same sequence, so that they raced each other for the same names.
    std::srand(static_cast<unsigned>(std::time(nullptr)) ^ (static_cast<unsigned>(getpid()) << 16));
}

namespace {

struct RandomSeeder {
    RandomSeeder() { seedRandom(); }
};

RandomSeeder randomSeeder;

} // namespace

namespace posix {

unsigned currentUmask() {
    // /proc/self/status reports the mask without the race of setting it
    // with umask() and back.
    unsigned mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<unsigned>(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        }
        std::fclose(f);
    }
    return mask & 0777;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

unsigned randomBelow(unsigned bound) {
    return bound == 0 ? 0 : static_cast<unsigned>(std::rand()) % bound;
}

int createUniqueFile(const IString& directory, const IString& stem, const IString& suffix,
                     IString& path) {
    // Up to four hexadecimal digits between stem and suffix; starting from a
    // random number and counting up tries every one of them once.
    const unsigned start = 1 + randomBelow(0xFFFF);
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        const unsigned unique = 1 + (start - 1 + i) % 0xFFFF;
        // An empty directory means the current one.
        IString candidate(directory);
        if (!candidate.isEmpty() && candidate.charAt(candidate.length() - 1) != u'/')
            candidate.append(u'/');
        candidate.append(stem);
        IString digits;
        digits.format(u"%X", unique);
        candidate.append(digits);
        candidate.append(suffix);
        const int fd =
            ::open(native(candidate), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace posix
} // namespace ktOS
