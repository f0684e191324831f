#include "quotesite/sources/PriceFileReader.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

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

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

bool StampPriceFile(const QString& path, PriceFileStamp& stamp) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0) {
        return false;
    }
    stamp = StampOf(info);
    return true;
}

PriceFileBytes ReadPriceFile(const QString& path, qint64 maxBytes, qint64 settleMs) {
    PriceFileBytes read;
    // Without blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd =
        ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        read.fault = errno == ENOENT ? QStringLiteral("there is no such file") : ErrnoText();
        return read;
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        read.fault = ErrnoText();
    } else if (!S_ISREG(before.st_mode)) {
        read.fault = QStringLiteral("it is not a regular file");
    } else if (before.st_size > maxBytes) {
        read.fault = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    } else {
        read.bytes.resize(static_cast<qsizetype>(before.st_size) + 1);
        qint64 got = 0;
        // One byte more than the size: a file that grew meanwhile is noticed.
        while (got < read.bytes.size()) {
            const ssize_t n =
                ::read(fd, read.bytes.data() + got, static_cast<size_t>(read.bytes.size() - got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                read.fault = ErrnoText();
                break;
            }
            if (n == 0) {
                break;
            }
            got += n;
        }
        read.bytes.truncate(got);
        struct stat after {};
        if (read.fault.isEmpty() && ::fstat(fd, &after) == 0) {
            read.stamp = StampOf(after);
            const qint64 ageMs =
                QDateTime::currentMSecsSinceEpoch() - read.stamp.modifiedNs / 1000000;
            read.unsettled = !(StampOf(before) == read.stamp) || got != before.st_size ||
                             (ageMs >= 0 && ageMs < settleMs);
        }
    }
    ::close(fd);
    if (!read.fault.isEmpty()) {
        read.bytes.clear();
    }
    return read;
}

}  // namespace quotesite
