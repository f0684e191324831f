#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// The safe read of the user's price file: a regular file only, bounded, never blocking.
namespace quotesite {

// Identity and state of the price file: a changed stamp means it must be read again.
struct PriceFileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0;  // since the epoch
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const PriceFileStamp&) const = default;
};

// The whole bytes of the price file.
struct PriceFileBytes {
    QByteArray bytes;
    PriceFileStamp stamp;
    // A writer may still be at work: the file changed while it was read (the bytes may be torn
    // anywhere), or it was changed too short a time ago (a writer may have paused mid-file).
    bool changedWhileRead = false;
    bool changedLately = false;
    bool unsettled() const { return changedWhileRead || changedLately; }
};

// The stamp of the file at path without opening it (a pipe or device is never opened here);
// fails when there is no such file.
platform::Result<PriceFileStamp> StampPriceFile(const QString& path);

// Reads the file at path: a regular file only (checked on the opened descriptor), opened without
// blocking, at most maxBytes. settleMs: a file modified less than this long ago is unsettled.
// Fails, saying why, when the file cannot be read whole.
platform::Result<PriceFileBytes> ReadPriceFile(const QString& path, qint64 maxBytes,
                                               qint64 settleMs);

}  // namespace quotesite
