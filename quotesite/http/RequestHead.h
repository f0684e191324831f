#pragma once

#include "quotesite/http/Refusal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quotesite {

// What the site reads of a request head: the request line, the few headers it acts on, and
// whether it is refused (and why) before it is answered.
struct RequestHead {
    // None: a request line of method, target and HTTP/1.x and header lines of the form
    // "name: value" that the site serves; otherwise the first fault found, as strict HTTP/1.1
    // servers refuse it.
    Refusal refusal = Refusal::NotHttp;
    QByteArray method;           // also on a refusal, once the request line was read
    QByteArray target;           // as sent
    bool http10 = false;         // "HTTP/1.0": answered without chunking
    bool headOnly = false;       // HEAD: the answer of GET without its body
    bool announcesBody = false;  // Content-Length above 0, any Transfer-Encoding, or Expect
};

// Where a request head ends (just past its blank line), with bare line feeds or CRLF pairs;
// -1 while it has not come whole.
qsizetype HeadEnd(QByteArrayView bytes);

// The bytes of empty lines a client sent before its request line, which are passed over.
qsizetype LineEndsBeforeRequest(QByteArrayView bytes);

// True when bytes hold a carriage return followed by anything but a line feed: the head can
// then be refused before it is whole.
bool HasBareCarriageReturn(QByteArrayView bytes);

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
