#include "quotesite/http/RequestHead.h"

#include <gtest/gtest.h>

namespace {

using quotesite::HeadEnd;
using quotesite::ReadRequestHead;
using quotesite::SplitTarget;

TEST(RequestHead, EndsAtTheFirstBlankLineOfEitherForm) {
    struct Case {
        QByteArray bytes;
        qsizetype end;
    } cases[] = {
        {"GET / HTTP/1.1\nHost: h\n\n", 24},
        {"GET / HTTP/1.1\r\nHost: h\r\n\r\n", 27},
        {"GET / HTTP/1.1\r\nHost: h\n\r\nleft over", 26},  // mixed, and bytes after it
        {"GET / HTTP/1.1\nHost: h\n", -1},
        {"GET / HTTP/1.1\r\nHost: h\r\n\r", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeadEnd(c.bytes), c.end) << c.bytes.toStdString();
    }
}

TEST(RequestHead, ReadsTheRequestLineAndTheHeadersThatMatter) {
    struct Case {
        QByteArray head;
        bool readable;
        const char* method;
        const char* target;
        bool http10;
        bool body;
    } cases[] = {
        {"GET /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\n\n", true, "GET", "/q/cq?s=IBM&d=v1", false,
         false},
        {"GET /q/cq?s=IBM HTTP/1.0\r\n\r\n", true, "GET", "/q/cq?s=IBM", true, false},
        {"GET http://localhost:8080/q/bc?s=IBM HTTP/1.1\r\nhost:h\r\n\r\n", true, "GET",
         "http://localhost:8080/q/bc?s=IBM", false, false},
        {"HEAD / HTTP/1.1\nX-Empty:\n\n", true, "HEAD", "/", false, false},
        // What announces a body, in any case of the header's name.
        {"POST / HTTP/1.1\ncontent-LENGTH: 3\n\n", true, "POST", "/", false, true},
        {"GET / HTTP/1.1\nContent-Length: 0\n\n", true, "GET", "/", false, false},
        {"GET / HTTP/1.1\nContent-Length: lots\n\n", true, "GET", "/", false, true},
        {"GET / HTTP/1.1\nTransfer-Encoding: chunked\n\n", true, "GET", "/", false, true},
        {"PUT / HTTP/1.1\nExpect: 100-continue\n\n", true, "PUT", "/", false, true},
        // Not HTTP/1.x requests.
        {"HELLO THERE\r\n\r\n", false, "", "", false, false},
        {"junk\n\n", false, "", "", false, false},
        {"GET /\n\n", false, "", "", false, false},
        {"GET  / HTTP/1.1\n\n", false, "", "", false, false},
        {"get / HTTP/1.1\n\n", false, "", "", false, false},
        {"GET / HTTP/2.0\n\n", false, "", "", false, false},
        {"GET / HTTP/1.1 extra\n\n", false, "", "", false, false},
        {QByteArray("GET /\0 HTTP/1.1\n\n", 17), false, "", "", false, false},
        {"\x16\x03\x01\x02\x00\x01 / HTTP/1.1\n\n", false, "", "", false, false},
        {"GET / HTTP/1.1\nno colon here\n\n", false, "", "", false, false},
        {"GET / HTTP/1.1\n: no name\n\n", false, "", "", false, false},
        {"GET / HTTP/1.1\nHost: h\n folded: on\n\n", false, "", "", false, false},
        {"GET / HTTP/1.1\nBad Name: x\n\n", false, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        const quotesite::RequestHead read = ReadRequestHead(c.head);
        EXPECT_EQ(read.readable, c.readable);
        if (!c.readable) {
            continue;
        }
        EXPECT_EQ(read.method, c.method);
        EXPECT_EQ(read.target, c.target);
        EXPECT_EQ(read.http10, c.http10);
        EXPECT_EQ(read.announcesBody, c.body);
    }
}

TEST(RequestHead, SplitsATargetIntoItsDecodedPathAndItsQueryAsSent) {
    struct Case {
        QByteArray target;
        const char* path;
        const char* query;
    } cases[] = {
        {"/q/cq?s=%5EDJI,IBM&d=v1", "/q/cq", "s=%5EDJI,IBM&d=v1"},
        {"/q/%62c?s=IBM", "/q/bc", "s=IBM"},
        {"/q/cq", "/q/cq", ""},
        {"/q/cq?s=IBM#top", "/q/cq", "s=IBM"},
        {"/q/cq/../../etc/passwd?s=IBM", "/q/cq/../../etc/passwd", "s=IBM"},
        {"http://localhost:8080/q/cq?s=IBM", "/q/cq", "s=IBM"},
        {"HTTPS://localhost?s=IBM", "/", "s=IBM"},
        {"http://localhost", "/", ""},
        {"*", "*", ""},
    };
    for (const Case& c : cases) {
        const quotesite::RequestTarget split = SplitTarget(c.target);
        EXPECT_EQ(split.path, QString::fromLatin1(c.path)) << c.target.toStdString();
        EXPECT_EQ(split.query, c.query) << c.target.toStdString();
    }
}

}  // namespace
