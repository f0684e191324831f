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
    using quotesite::Refusal;
    struct Case {
        QByteArray head;
        Refusal refusal;
        const char* method;
        const char* target;
        bool http10;
        bool headOnly;
    } cases[] = {
        {"GET /q/cq?s=IBM&d=v1 HTTP/1.1\nHost: h\n\n", Refusal::None, "GET", "/q/cq?s=IBM&d=v1",
         false, false},
        {"GET /q/cq?s=IBM HTTP/1.0\r\n\r\n", Refusal::None, "GET", "/q/cq?s=IBM", true, false},
        {"GET http://localhost:8080/q/bc?s=IBM HTTP/1.1\r\nhost:h\r\n\r\n", Refusal::None, "GET",
         "http://localhost:8080/q/bc?s=IBM", false, false},
        {"HEAD / HTTP/1.1\nHost: h\nX-Empty:\n\n", Refusal::None, "HEAD", "/", false, true},
        {"GET / HTTP/1.1\nHost: h\nContent-Length: 0\n\n", Refusal::None, "GET", "/", false, false},
        // What announces a body, in any case of the header's name; the request line is kept.
        {"POST / HTTP/1.1\nHost: h\ncontent-LENGTH: 3\n\n", Refusal::BodyWithMethod, "POST", "/",
         false, false},
        {"GET / HTTP/1.1\nHost: h\nTransfer-Encoding: chunked\n\n", Refusal::BodyOnGet, "GET", "/",
         false, false},
        {"HEAD / HTTP/1.1\nHost: h\nContent-Length: 1\n\n", Refusal::BodyOnGet, "HEAD", "/", false,
         true},
        {"PUT / HTTP/1.1\nHost: h\nExpect: 100-continue\n\n", Refusal::BodyWithMethod, "PUT", "/",
         false, false},
        {"GET / HTTP/1.1\nHost: h\nContent-Length: lots\n\n", Refusal::BadContentLength, "GET", "/",
         false, false},
        {"GET / HTTP/1.1\nX-Empty:\n\n", Refusal::MissingHost, "GET", "/", false, false},
        {"GET / HTTP/1.1\nHost: h\nHost: h\n\n", Refusal::RepeatedHost, "GET", "/", false, false},
        // Not HTTP/1.x requests.
        {"HELLO THERE\r\n\r\n", Refusal::NotHttp, "", "", false, false},
        {"junk\n\n", Refusal::NotHttp, "", "", false, false},
        {"GET /\n\n", Refusal::NotHttp, "", "", false, false},
        {"GET  / HTTP/1.1\n\n", Refusal::NotHttp, "", "", false, false},
        {"get / HTTP/1.1\n\n", Refusal::NotHttp, "", "", false, false},
        {"GET / HTTP/2.0\n\n", Refusal::NotHttp, "", "", false, false},
        {"GET / HTTP/1.1 extra\n\n", Refusal::NotHttp, "", "", false, false},
        {QByteArray("GET /\0 HTTP/1.1\n\n", 17), Refusal::NotHttp, "", "", false, false},
        {"\x16\x03\x01\x02\x00\x01 / HTTP/1.1\n\n", Refusal::NotHttp, "", "", false, false},
        {"GET / HTTP/1.1\rHost: h\n\n", Refusal::BareCarriageReturn, "", "", false, false},
        {"GET / HTTP/1.1\nno colon here\n\n", Refusal::BadHeaderLine, "GET", "/", false, false},
        {"GET / HTTP/1.1\n: no name\n\n", Refusal::BadHeaderLine, "GET", "/", false, false},
        {"GET / HTTP/1.1\nHost: h\n folded: on\n\n", Refusal::BadHeaderLine, "GET", "/", false,
         false},
        {"GET / HTTP/1.1\nBad Name: x\n\n", Refusal::BadHeaderLine, "GET", "/", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        const quotesite::RequestHead read = ReadRequestHead(c.head);
        EXPECT_EQ(read.refusal, c.refusal) << quotesite::to_string(read.refusal);
        EXPECT_EQ(read.method, c.method);
        EXPECT_EQ(read.target, c.target);
        if (c.refusal == Refusal::None) {
            EXPECT_EQ(read.http10, c.http10);
            EXPECT_EQ(read.headOnly, c.headOnly);
        }
    }
}

// A bare carriage return refuses a head before it is whole; one at the end may still be the
// start of a line end.
TEST(RequestHead, FindsABareCarriageReturnBeforeTheHeadIsWhole) {
    EXPECT_TRUE(quotesite::HasBareCarriageReturn("GET / HTTP/1.1\rHost"));
    EXPECT_TRUE(quotesite::HasBareCarriageReturn("\r\r"));
    EXPECT_FALSE(quotesite::HasBareCarriageReturn("GET / HTTP/1.1\r\nHost: h\r"));
    EXPECT_FALSE(quotesite::HasBareCarriageReturn("GET / HTTP/1.1\nHost: h\n"));
    EXPECT_EQ(quotesite::LineEndsBeforeRequest("\r\n\nGET"), 3);
    EXPECT_EQ(quotesite::LineEndsBeforeRequest("GET"), 0);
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
