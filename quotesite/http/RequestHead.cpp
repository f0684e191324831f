#include "quotesite/http/RequestHead.h"

#include "quotesite/SiteConstants.h"

namespace quotesite {

namespace {

// The next line of text from at (its line feed and a carriage return before it left out);
// at moves past the line feed.
QByteArrayView NextLine(QByteArrayView text, qsizetype& at) {
    const qsizetype start = at;
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) {
        end = text.size();
    }
    at = end + 1;
    qsizetype stop = end;
    if (stop > start && text[stop - 1] == '\r') {
        --stop;
    }
    return text.sliced(start, stop - start);
}

bool IsMethodChar(char c) {
    return (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

// A header name's characters (the token characters of HTTP).
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// No blanks or control characters; bytes above 127 are let through as a browser sends them.
bool IsTargetChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7f;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What a Host value may hold: a name or address and a port; no blanks, paths or controls.
bool IsHostChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           QByteArrayView("-._~%!$&'()*+,;=:[]").contains(c);
}

bool AllOf(QByteArrayView text, bool (*test)(char)) {
    for (const char c : text) {
        if (!test(c)) {
            return false;
        }
    }
    return true;
}

QByteArrayView Trimmed(QByteArrayView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) {
        ++start;
    }
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.sliced(start, end - start);
}

bool IsHostValue(QByteArrayView value) {
    return !value.isEmpty() && AllOf(value, IsHostChar) && !value.contains("..") &&
           value.front() != '.';
}

bool NameIs(QByteArrayView name, const char* lowerCase) {
    return name.compare(QByteArrayView(lowerCase), Qt::CaseInsensitive) == 0;
}

// Reads "METHOD SP target SP HTTP/1.x" into head; false when the line is not of that form.
bool ReadRequestLine(QByteArrayView line, RequestHead& head) {
    const qsizetype first = line.indexOf(' ');
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    if (first <= 0 || second < 0) {
        return false;
    }
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, second - first - 1);
    const QByteArrayView version = line.sliced(second + 1);
    if (method.size() > kMaxMethodChars || !AllOf(method, IsMethodChar) || target.isEmpty() ||
        !AllOf(target, IsTargetChar) || version.size() != 8 || !version.startsWith("HTTP/1.") ||
        version[7] < '0' || version[7] > '9') {
        return false;
    }
    head.method = method.toByteArray();
    head.target = target.toByteArray();
    head.http10 = version == "HTTP/1.0";
    head.headOnly = method == "HEAD";
    return true;
}

QByteArray PercentDecoded(QByteArrayView text) {
    if (!text.contains('%')) {
        return text.toByteArray();
    }
    return QByteArray::fromPercentEncoding(text.toByteArray());
}

}  // namespace

qsizetype HeadEnd(QByteArrayView bytes) {
    const qsizetype bare = bytes.indexOf("\n\n");
    const qsizetype crlf = bytes.indexOf("\n\r\n");
    if (bare < 0 && crlf < 0) {
        return -1;
    }
    if (crlf < 0 || (bare >= 0 && bare < crlf)) {
        return bare + 2;
    }
    return crlf + 3;
}

qsizetype LineEndsBeforeRequest(QByteArrayView bytes) {
    qsizetype at = 0;
    while (at < bytes.size() && (bytes[at] == '\n' || bytes[at] == '\r')) {
        ++at;
    }
    return at;
}

bool HasBareCarriageReturn(QByteArrayView bytes) {
    for (qsizetype at = bytes.indexOf('\r'); at >= 0 && at + 1 < bytes.size();
         at = bytes.indexOf('\r', at + 1)) {
        if (bytes[at + 1] != '\n') {
            return true;
        }
    }
    return false;
}

RequestHead ReadRequestHead(QByteArrayView head) {
    RequestHead read;
    qsizetype at = 0;
    const QByteArrayView requestLine = NextLine(head, at);
    if (requestLine.contains('\r')) {
        read.refusal = Refusal::BareCarriageReturn;
        return read;
    }
    if (!ReadRequestLine(requestLine, read)) {
        read.refusal = Refusal::NotHttp;
        return read;
    }
    bool hasHost = false;
    bool hasLength = false;
    bool hasEncoding = false;
    const auto refuse = [&read](Refusal refusal) {
        read.refusal = refusal;
        return read;
    };
    while (at < head.size()) {
        const QByteArrayView line = NextLine(head, at);
        if (line.isEmpty()) {
            break;  // the blank line that ends the head
        }
        if (line.contains('\r')) {
            return refuse(Refusal::BareCarriageReturn);
        }
        const qsizetype colon = line.indexOf(':');
        // A line without a name, or continued from the one before (obsolete folding).
        if (colon <= 0 || !AllOf(line.first(colon), IsTokenChar)) {
            return refuse(Refusal::BadHeaderLine);
        }
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = Trimmed(line.sliced(colon + 1));
        if (NameIs(name, "host")) {
            if (hasHost) {
                return refuse(Refusal::RepeatedHost);
            }
            hasHost = true;
            if (!IsHostValue(value)) {
                return refuse(Refusal::BadHost);
            }
        } else if (NameIs(name, "content-length")) {
            // Only one plain number says where a body ends: "+0", "1,1" or a second line could be
            // read otherwise by a proxy in front.
            if (hasLength || value.isEmpty() || value.size() > kMaxContentLengthDigits ||
                !AllOf(value, IsDigit)) {
                return refuse(Refusal::BadContentLength);
            }
            hasLength = true;
            read.announcesBody = read.announcesBody || value.toLongLong() != 0;
        } else if (NameIs(name, "transfer-encoding")) {
            hasEncoding = true;
            read.announcesBody = true;
        } else if (NameIs(name, "expect")) {
            read.announcesBody = true;
        }
    }
    if (!hasHost && !read.http10) {
        return refuse(Refusal::MissingHost);
    }
    if (hasLength && hasEncoding) {
        return refuse(Refusal::LengthWithEncoding);
    }
    if (read.announcesBody) {
        // Every page is GET-only: a body is refused from the head, before a byte of it is read.
        return refuse(read.method == "GET" || read.headOnly ? Refusal::BodyOnGet
                                                            : Refusal::BodyWithMethod);
    }
    read.refusal = Refusal::None;
    return read;
}

RequestTarget SplitTarget(QByteArrayView target) {
    const qsizetype fragment = target.indexOf('#');
    if (fragment >= 0) {
        target = target.first(fragment);
    }
    const qsizetype question = target.indexOf('?');
    QByteArrayView path = question < 0 ? target : target.first(question);
    // The absolute form names the host too; the page is what follows it ("/" when nothing does).
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (path.size() >= scheme.size() &&
            path.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0) {
            const qsizetype slash = path.indexOf('/', scheme.size());
            path = slash < 0 ? QByteArrayView("/") : path.sliced(slash);
            break;
        }
    }
    RequestTarget split;
    if (question >= 0) {
        split.query = target.sliced(question + 1).toByteArray();
    }
    split.path = QString::fromUtf8(PercentDecoded(path));
    return split;
}

}  // namespace quotesite
