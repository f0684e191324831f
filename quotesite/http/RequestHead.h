#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quotesite {

// What the site reads of a request head: the request line and the few headers it acts on.
struct RequestHead {
    // A request line of method, target and HTTP/1.x, and header lines of the form "name: value".
    bool readable = false;
    QByteArray method;
    QByteArray target;           // as sent
    bool http10 = false;         // "HTTP/1.0": answered without chunking
    bool announcesBody = false;  // Content-Length above 0, any Transfer-Encoding, or Expect
};

// Where a request head ends (just past its blank line), with bare line feeds or CRLF pairs;
// -1 while it has not come whole.
qsizetype HeadEnd(QByteArrayView bytes);

// Reads a complete head (request line and header lines, bare line feeds or CRLF pairs).
RequestHead ReadRequestHead(QByteArrayView head);

// The page a target names: the path percent-decoded, the query as sent (without a fragment).
// Both the origin form ("/q/cq?s=IBM") and the absolute form ("http://host/q/cq?s=IBM") are read.
struct RequestTarget {
    QString path;
    QByteArray query;
};

RequestTarget SplitTarget(QByteArrayView target);

}  // namespace quotesite
