#pragma once

#include <QByteArray>

namespace quotesite {

// What the site needs to know of a request head before the HTTP layer reads on: its method, its
// HTTP version and whether a body follows.
struct RequestHead {
    QByteArray method;
    bool http10 = false;         // "HTTP/1.0": answered without chunking
    bool announcesBody = false;  // Content-Length above 0, any Transfer-Encoding, or Expect
};

// Reads a complete head (request line and header lines, bare line feeds or CRLF pairs).
RequestHead ReadRequestHead(const QByteArray& head);

}  // namespace quotesite
