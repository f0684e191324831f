#pragma once

#include <cctype>

// Loopback HTTP exchanges with the quote site and readers of its pages that apply the fixed
// rules a quote reader relies on (byte filter, marker, tags out, blank squeeze), written from
// those rules here so that the pages are checked on their own.

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace sitetest {

constexpr int kReceiveTimeoutSeconds = 15;

struct RawReply {
    QByteArray bytes;
    bool closedByServer = false;  // the read ended because the server closed the connection
};

// A connection to the site on 127.0.0.1, from the loopback address `from` when one is given
// (127.0.0.0/8 is all this host's; the caps and shares per client count by /24, so distinct
// clients differ in the third byte), with a receive buffer of that many bytes when one is given
// (set before the connect, so that the window the client offers stays that small); -1 when it
// cannot be made.
inline int ConnectLoopback(quint16 port, const char* from = nullptr, int receiveBufferBytes = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    if (receiveBufferBytes > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    }
    timeval timeout{kReceiveTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (from != nullptr) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool SendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

// Reads until the server closes (or the guard time-out passes, which counts as not closed).
inline RawReply ReadToClose(int fd) {
    RawReply reply;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) {
            reply.closedByServer = true;
            break;
        }
        if (n < 0) {
            break;
        }
        reply.bytes.append(buffer, n);
    }
    ::close(fd);
    return reply;
}

// One exchange as the quote reader makes it: connect, send, read until the server closes.
inline RawReply Exchange(quint16 port, const QByteArray& request) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        return {};
    }
    SendAll(fd, request);
    return ReadToClose(fd);
}

// The request the quote reader sends: bare line feeds, "Host" the only header.
inline QByteArray ReaderRequest(const QByteArray& path) {
    return "GET " + path + " HTTP/1.1\nHost: localhost\n\n";
}

inline QByteArray QuotePath(const QList<QByteArray>& symbols, const char* kind) {
    QByteArray path("/q/cq?s=");
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        path.append(i > 0 ? "," : "").append(symbols[i]);
    }
    return path + "&d=" + kind;
}

struct HttpReply {
    int status = 0;
    QByteArray head;     // status line and headers
    QByteArray rawBody;  // as sent, with the chunk framing
    QByteArray body;     // de-chunked strictly
    std::vector<qsizetype> chunkSizes;
    bool chunkingValid = false;
    qsizetype bodyOffset = 0;  // where rawBody starts in the reply
};

inline HttpReply ParseReply(const QByteArray& bytes) {
    HttpReply reply;
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0 || !bytes.startsWith("HTTP/1.1 ")) {
        return reply;
    }
    reply.head = bytes.left(headEnd + 2);
    reply.status = bytes.mid(9, 3).toInt();
    reply.bodyOffset = headEnd + 4;
    reply.rawBody = bytes.mid(reply.bodyOffset);
    qsizetype at = 0;
    const QByteArray& raw = reply.rawBody;
    for (;;) {
        const qsizetype lineEnd = raw.indexOf("\r\n", at);
        if (lineEnd < 0) {
            return reply;
        }
        bool ok = false;
        const qsizetype size = raw.mid(at, lineEnd - at).toLongLong(&ok, 16);
        if (!ok) {
            return reply;
        }
        at = lineEnd + 2;
        if (size == 0) {
            reply.chunkingValid = raw.mid(at) == "\r\n";
            return reply;
        }
        if (at + size + 2 > raw.size() || raw.mid(at + size, 2) != "\r\n") {
            return reply;
        }
        reply.chunkSizes.push_back(size);
        reply.body.append(raw.mid(at, size));
        at += size + 2;
    }
}

inline bool Printable(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 32 && b <= 126;
}

// The reader's byte filter over bytes [from, to) of a page body: printable bytes are kept, every
// other byte drops out.
inline QByteArray FilterText(const QByteArray& page, qsizetype from, qsizetype to) {
    QByteArray text;
    const qsizetype end = std::min(to, page.size());
    for (qsizetype p = std::max<qsizetype>(from, 0); p < end; ++p) {
        if (Printable(page[p])) {
            text.append(page[p]);
        }
    }
    return text;
}

// Position of the first start marker ("sym" with "<" six on, or "colum" with "<" eight on, any
// case), or -1.
inline qsizetype FirstMarker(const QByteArray& page) {
    const QByteArray lower = page.toLower();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        if (i + 6 < lower.size() && lower.mid(i, 3) == "sym" && lower[i + 6] == '<') {
            return i;
        }
        if (i + 8 < lower.size() && lower.mid(i, 5) == "colum" && lower[i + 8] == '<') {
            return i;
        }
    }
    return -1;
}

struct SymbolMatch {
    qsizetype at = -1;  // in the text
    bool linkForm = false;
};

// Where the reader's patterns for an upper-case symbol first match in a text.
inline SymbolMatch FindSymbol(const QByteArray& text, const QByteArray& symbol) {
    const qsizetype k = symbol.size();
    const QByteArray link =
        k <= 2 ? "=" + symbol + "\">" + (k == 1 ? symbol + "<" : symbol) : symbol + "\">";
    const QByteArray cell = k >= 2 ? ">" + symbol + "<" : QByteArray();
    // A longer symbol's link is not taken where the symbol is the tail of another (XIBM">).
    auto tailOfAnother = [&text, k](qsizetype at) {
        if (k <= 2 || at == 0) {
            return false;
        }
        const char c = text[at - 1];
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
               c == '^' || c == '_' || c == '/';
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.mid(at, link.size()) == link && !tailOfAnother(at)) {
            return {at, true};
        }
        if (!cell.isEmpty() && text.mid(at, cell.size()) == cell) {
            return {at, false};
        }
    }
    return {};
}

// The quote text that follows a match: at most 800 characters, the symbol's link blanked.
inline QByteArray Snippet(const QByteArray& text, const SymbolMatch& match) {
    QByteArray snippet = text.mid(match.at, 800);
    const qsizetype close = match.linkForm ? snippet.indexOf('>', 1) : 0;
    for (qsizetype i = 0; i <= close && i < snippet.size(); ++i) {
        snippet[i] = ' ';
    }
    return snippet;
}

inline QByteArray TagsBlanked(QByteArray text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            while (i < text.size() && text[i] != '>') {
                text[i++] = ' ';
            }
            if (i < text.size()) {
                text[i] = ' ';
            }
        }
    }
    return text;
}

// Words after tags are blanked and blanks squeezed.
inline QList<QByteArray> Words(const QByteArray& snippet, int count) {
    QList<QByteArray> words = TagsBlanked(snippet).simplified().split(' ');
    return words.mid(0, count);
}

// Items after "&nbsp;" becomes blanks and tags are blanked: text between runs of 3+ blanks.
inline QList<QByteArray> Items(QByteArray snippet, int count) {
    snippet.replace("&nbsp;", "      ");
    const QByteArray text = TagsBlanked(snippet);
    QList<QByteArray> items;
    qsizetype i = 0;
    while (i < text.size() && items.size() < count) {
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        if (i >= text.size()) {
            break;
        }
        const qsizetype start = i;
        while (i < text.size() && !(text.mid(i, 3) == "   ")) {
            ++i;
        }
        items.append(text.mid(start, i - start).trimmed());
    }
    return items;
}

}  // namespace sitetest
