#include "Application/Online/TpThreadedTaskDownload.h"

#include "Components/Base/OS/Win32/ktWinWeb.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

using ktString::IString;
namespace fs = std::filesystem;

namespace {

fs::path downloadPathOf(const IString& text) {
    return fs::path(std::string(text.asUTF8()));
}

// The file part of a name given with folders (either separator).
IString lastComponentOf(const IString& name) {
    const uint32_t slash = name.findLastOf(IString(u"/\\"));
    return slash == IString::npos ? name : name.substr(slash + 1);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

TpThreadedTaskDownload::TpThreadedTaskDownload(const IString& url, const IString& folder,
                                               const IString& name)
    : url_(url), folder_(folder), name_(name) {}

TpThreadedTaskDownload::~TpThreadedTaskDownload() {
    end();
}

ktUtil::Error TpThreadedTaskDownload::start() {
    return ktUtil::ThreadPool::background().startWorker(*this);
}

ktUtil::Error TpThreadedTaskDownload::wait() {
    if (!isStarted())
        return ktUtil::Error(2, "cannot wait for a stopped thread");
    Worker::wait();
    return {};
}

void TpThreadedTaskDownload::run() {
    const DownloadState outcome = fetch();
    stateChanged.emit<DownloadState>(outcome);
}

ktUtil::Error TpThreadedTaskDownload::lastError() const {
    std::lock_guard<std::mutex> hold(errorLock_);
    return lastError_;
}

void TpThreadedTaskDownload::setLastError(const ktUtil::Error& error) {
    std::lock_guard<std::mutex> hold(errorLock_);
    lastError_ = error;
}

IString TpThreadedTaskDownload::targetPath() const {
    IString path = folder_;
    if (!path.isEmpty() && path[path.length() - 1] != u'/')
        path.append(u'/');
    path.append(lastComponentOf(name_));
    return path;
}

TpThreadedTaskDownload::DownloadState TpThreadedTaskDownload::fetch() {
    std::unique_ptr<ktWinWeb> web(ktWeb::create(url_));
    if (!web || !web->open(url_))
        return DownloadFailed;

    const fs::path target = downloadPathOf(targetPath());
    std::error_code ignored;
    fs::create_directories(downloadPathOf(folder_), ignored);
    // The bytes land beside the target and replace it only when complete,
    // so a broken transfer never leaves a half file where a whole one is
    // expected.
    fs::path partial = target;
    partial += ".part";
    fs::remove(partial, ignored);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(partial.c_str(), "wbx"));
    if (!file) {
        setLastError(
            ktUtil::Error(1, "cannot create %s: %s", partial.c_str(), std::strerror(errno)));
        return DownloadFailed;
    }
    setLastError(ktUtil::Error());

    // A server that gives no length (-1) is read to its end.
    const int64_t length = web->contentLength();
    const bool lengthKnown = length >= 0;
    if (lengthKnown && length > maxBytes_) {
        setLastError(ktUtil::Error(1, "%s is %lld bytes, larger than the %lld taken", url_.asUTF8(),
                                   static_cast<long long>(length),
                                   static_cast<long long>(maxBytes_)));
        file.reset();
        web->close();
        fs::remove(partial, ignored);
        return DownloadFailed;
    }
    int64_t remaining = length;
    DownloadState outcome = DownloadFailed;
    char chunk[kChunkSize];
    int64_t offset = 0;
    int32_t count = web->readAt(0, chunk, kChunkSize);
    while (count > 0) {
        if (std::fwrite(chunk, 1, size_t(count), file.get()) != size_t(count)) {
            setLastError(
                ktUtil::Error(1, "cannot write %s: %s", partial.c_str(), std::strerror(errno)));
            break;
        }
        offset += count;
        remaining -= count;
        // A server may send more than it announced, or announce nothing.
        if (offset > maxBytes_) {
            setLastError(ktUtil::Error(1, "%s is larger than the %lld bytes taken", url_.asUTF8(),
                                       static_cast<long long>(maxBytes_)));
            break;
        }
        // A cancel wins over completion: the user asked for nothing more.
        if (cancelRequested_) {
            outcome = DownloadCancelled;
            break;
        }
        if (lengthKnown && remaining <= 0) {
            outcome = DownloadCompleted;
            break;
        }
        count = web->readAt(int32_t(offset), chunk, kChunkSize);
        if (!lengthKnown && count == 0)
            outcome = DownloadCompleted;
    }
    if (std::fflush(file.get()) != 0 && outcome == DownloadCompleted) {
        setLastError(
            ktUtil::Error(1, "cannot write %s: %s", partial.c_str(), std::strerror(errno)));
        outcome = DownloadFailed;
    }
    file.reset();
    web->close();
    if (outcome == DownloadCompleted) {
        fs::rename(partial, target, ignored);
        if (ignored) {
            setLastError(ktUtil::Error(1, "cannot rename onto %s", target.c_str()));
            outcome = DownloadFailed;
        }
    }
    if (outcome != DownloadCompleted)
        fs::remove(partial, ignored);
    return outcome;
}
