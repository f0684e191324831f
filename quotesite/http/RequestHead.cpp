#include "quotesite/http/RequestHead.h"

#include <QList>

namespace quotesite {

RequestHead ReadRequestHead(const QByteArray& head) {
    RequestHead read;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    read.method = start.value(0);
    const QByteArray version = start.size() >= 3 ? start.value(2) : QByteArray();
    read.http10 = version == "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // An unreadable length is treated as a body: it cannot be told where the head ends.
            read.announcesBody = read.announcesBody || !ok || length != 0;
        } else if (name == "transfer-encoding" || name == "expect") {
            read.announcesBody = true;
        }
    }
    return read;
}

}  // namespace quotesite
