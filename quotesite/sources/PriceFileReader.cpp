#include "quotesite/sources/PriceFileReader.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

namespace quotesite {

namespace {

PriceFileStamp StampOf(const struct stat& info) {
    PriceFileStamp stamp;
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.device = static_cast<quint64>(info.st_dev);
    return stamp;
}

std::string ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno)).toStdString();
}

// Reads up to one byte more than the size: a file that grew meanwhile is noticed.
platform::Result<QByteArray> ReadUpTo(int fd, qint64 size) {
    QByteArray bytes(static_cast<qsizetype>(size) + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return platform::Result<QByteArray>::Fail(ErrnoText());
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.truncate(got);
    return platform::Result<QByteArray>::Ok(std::move(bytes));
}

platform::Result<PriceFileBytes> ReadOpened(int fd, qint64 maxBytes, qint64 settleMs) {
    using Read = platform::Result<PriceFileBytes>;
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        return Read::Fail(ErrnoText());
    }
    if (!S_ISREG(before.st_mode)) {
        return Read::Fail("it is not a regular file");
    }
    if (before.st_size > maxBytes) {
        return Read::Fail("it is larger than " + std::to_string(maxBytes) + " bytes");
    }
    platform::Result<QByteArray> bytes = ReadUpTo(fd, before.st_size);
    struct stat after {};
    if (!bytes) {
        return Read::Fail(bytes.error());
    }
    if (::fstat(fd, &after) != 0) {
        return Read::Fail(ErrnoText());
    }
    PriceFileBytes read;
    read.bytes = std::move(bytes.value());
    read.stamp = StampOf(after);
    const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - read.stamp.modifiedNs / 1000000;
    read.changedWhileRead = !(StampOf(before) == read.stamp) || read.bytes.size() != before.st_size;
    read.changedLately = ageMs >= 0 && ageMs < settleMs;
    return Read::Ok(std::move(read));
}

}  // namespace

platform::Result<PriceFileStamp> StampPriceFile(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0) {
        return platform::Result<PriceFileStamp>::Fail(ErrnoText());
    }
    return platform::Result<PriceFileStamp>::Ok(StampOf(info));
}

platform::Result<PriceFileBytes> ReadPriceFile(const QString& path, qint64 maxBytes,
                                               qint64 settleMs) {
    // Without blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd =
        ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return platform::Result<PriceFileBytes>::Fail(errno == ENOENT ? "there is no such file"
                                                                      : ErrnoText());
    }
    platform::Result<PriceFileBytes> read = ReadOpened(fd, maxBytes, settleMs);
    ::close(fd);
    return read;
}

}  // namespace quotesite
