#pragma once

#include <QByteArray>
#include <QString>

namespace quotesite {

// Identity and state of the price file: a changed stamp means it must be read again.
struct PriceFileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0;  // since the epoch
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const PriceFileStamp&) const = default;
};

// The bytes of the price file, or why there are none.
struct PriceFileBytes {
    QByteArray bytes;
    QString fault;  // empty when the bytes are whole
    PriceFileStamp stamp;
    // A writer may still be at work: it changed while it was read, or too short a time ago.
    bool unsettled = false;
};

// The stamp of the file at path without opening it (a pipe or device is never opened here);
// false when there is no such file.
bool StampPriceFile(const QString& path, PriceFileStamp& stamp);

// Reads the file at path: a regular file only (checked on the opened descriptor), opened without
// blocking, at most maxBytes. settleMs: a file modified less than this long ago is unsettled.
PriceFileBytes ReadPriceFile(const QString& path, qint64 maxBytes, qint64 settleMs);

}  // namespace quotesite
