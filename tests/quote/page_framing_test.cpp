// The framing reader on whole answers: every framing a server or proxy may use, and every broken
// one by its cause. Each answer is also fed a byte at a time and in uneven pieces, since the
// network splits it anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote/PageFraming.h"

namespace {

using quote::BodyFraming;
using quote::FrameFault;
using quote::FrameState;
using quote::PageFrameReader;

struct Read {
    FrameState state;
    FrameFault fault;
    int status;
    std::string body;
    BodyFraming framing;
    long long taken;
    bool cut;
};

// Feeds the answer in pieces of the given sizes (in turn), then says the connection closed.
Read ReadAnswer(const std::string& answer, const std::vector<int>& pieces, int capacity,
                bool closed = true) {
    std::string body(static_cast<size_t>(capacity), '\0');
    PageFrameReader reader(body.data(), capacity);
    size_t at = 0;
    for (size_t i = 0; at < answer.size() && reader.State() == FrameState::Reading; ++i) {
        const size_t size =
            std::min<size_t>(static_cast<size_t>(pieces[i % pieces.size()]), answer.size() - at);
        reader.Feed(answer.data() + at, static_cast<int>(size));
        at += size;
    }
    if (closed) {
        reader.Closed();
    } else {
        reader.Abandoned();
    }
    body.resize(static_cast<size_t>(reader.BodyLength()));
    return {reader.State(),   reader.Fault(), reader.Status(), body,
            reader.Framing(), reader.Taken(), reader.BodyCut()};
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = "Transfer-Encoding: chunked\r\n\r\n";

struct Case {
    const char* name;
    std::string answer;
    FrameState state;
    FrameFault fault;
    std::string body;  // when Done
    BodyFraming framing = BodyFraming::None;
    int status = 200;
};

TEST(PageFraming, EveryFramingAndEveryBrokenOneByItsCause) {
    const Case cases[] = {
        {"one chunk", kOk + kChunked + "5\r\nhello\r\n0\r\n\r\n", FrameState::Done,
         FrameFault::None, "hello", BodyFraming::Chunked},
        {"tiny chunks", kOk + kChunked + "1\r\nh\r\n2\r\nel\r\n2\r\nlo\r\n0\r\n\r\n",
         FrameState::Done, FrameFault::None, "hello", BodyFraming::Chunked},
        {"extensions, blanks before them, upper-case hex with leading zeros",
         kOk + kChunked + "0005 ;a=\"x;y\";b\r\nhello\r\n000A;c\r\n world 1f4\r\n0;z\r\n\r\n",
         FrameState::Done, FrameFault::None, "hello world 1f4", BodyFraming::Chunked},
        {"trailer fields", kOk + kChunked + "5\r\nhello\r\n0\r\nExpires: never\r\nX-A: b\r\n\r\n",
         FrameState::Done, FrameFault::None, "hello", BodyFraming::Chunked},
        {"bare line feeds throughout",
         "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n5\nhello\n0\n\n", FrameState::Done,
         FrameFault::None, "hello", BodyFraming::Chunked},
        {"chunked wins over a length",
         kOk + "Content-Length: 99\r\n" + kChunked + "5\r\nhello\r\n0\r\n\r\n", FrameState::Done,
         FrameFault::None, "hello", BodyFraming::Chunked},
        {"codings named in any case",
         kOk + "transfer-encoding: Chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n", FrameState::Done,
         FrameFault::None, "hi", BodyFraming::Chunked},
        {"a length, bytes after it unread", kOk + "Content-Length: 5\r\n\r\nhelloEXTRA",
         FrameState::Done, FrameFault::None, "hello", BodyFraming::ContentLength},
        {"a length said twice alike",
         kOk + "Content-Length: 5, 5\r\nContent-Length: 5\r\n\r\nhello", FrameState::Done,
         FrameFault::None, "hello", BodyFraming::ContentLength},
        {"an empty body by length", kOk + "Content-Length: 0\r\n\r\n", FrameState::Done,
         FrameFault::None, "", BodyFraming::ContentLength},
        {"until the close", kOk + "Connection: close\r\n\r\nhello", FrameState::Done,
         FrameFault::None, "hello", BodyFraming::UntilClose},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\n" + kOk + kChunked + "2\r\nhi\r\n0\r\n\r\n",
         FrameState::Done, FrameFault::None, "hi", BodyFraming::Chunked},
        {"HTTP/1.0 until the close", "HTTP/1.0 200 OK\r\n\r\nhello", FrameState::Done,
         FrameFault::None, "hello", BodyFraming::UntilClose},
        {"a folded header line", kOk + "X-Long: a\r\n  b\r\nContent-Length: 2\r\n\r\nhi",
         FrameState::Done, FrameFault::None, "hi", BodyFraming::ContentLength},
        {"not 200: done at its head", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here",
         FrameState::Done, FrameFault::None, "", BodyFraming::None, 404},
        {"a redirect", "HTTP/1.1 301 Moved\r\nLocation: /x\r\n\r\n", FrameState::Done,
         FrameFault::None, "", BodyFraming::None, 301},

        {"cut inside a chunk", kOk + kChunked + "a\r\nhello", FrameState::Broken,
         FrameFault::CutShort, ""},
        {"no last chunk", kOk + kChunked + "5\r\nhello\r\n", FrameState::Broken,
         FrameFault::CutShort, ""},
        {"no end of the trailer", kOk + kChunked + "5\r\nhello\r\n0\r\nX: y\r\n",
         FrameState::Broken, FrameFault::CutShort, ""},
        {"less than the length", kOk + "Content-Length: 10\r\n\r\nhello", FrameState::Broken,
         FrameFault::CutShort, ""},
        {"cut in the head", "HTTP/1.1 200 OK\r\nContent-Le", FrameState::Broken,
         FrameFault::CutShort, ""},
        {"nothing at all", "", FrameState::Broken, FrameFault::CutShort, ""},
        {"a size line that lies", kOk + kChunked + "3\r\nhello\r\n0\r\n\r\n", FrameState::Broken,
         FrameFault::ChunkNotEnded, ""},
        {"a size that is no number", kOk + kChunked + "1g4\r\nhello\r\n0\r\n\r\n",
         FrameState::Broken, FrameFault::BadChunkSize, ""},
        {"an empty size line", kOk + kChunked + "\r\nhello\r\n0\r\n\r\n", FrameState::Broken,
         FrameFault::BadChunkSize, ""},
        {"a size too large for any page", kOk + kChunked + "1000000000000000\r\nx",
         FrameState::Broken, FrameFault::BadChunkSize, ""},
        {"a size line without end", kOk + kChunked + "5;" + std::string(2000, 'e'),
         FrameState::Broken, FrameFault::BadChunkSize, ""},
        {"gzip", kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         FrameState::Broken, FrameFault::UnknownCoding, ""},
        {"chunked twice", kOk + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n",
         FrameState::Broken, FrameFault::UnknownCoding, ""},
        {"two different lengths", kOk + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
         FrameState::Broken, FrameFault::BadContentLength, ""},
        {"a length that is no number", kOk + "Content-Length: 5x\r\n\r\nhello", FrameState::Broken,
         FrameFault::BadContentLength, ""},
        {"an empty length", kOk + "Content-Length:\r\n\r\nhello", FrameState::Broken,
         FrameFault::BadContentLength, ""},
        {"not HTTP", "<html>hello</html>\r\n\r\n", FrameState::Broken, FrameFault::NotHttp, ""},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", FrameState::Broken,
         FrameFault::NotHttp, ""},
        {"HTTP/2 is not HTTP/1.x", "HTTP/2 200\r\n\r\n", FrameState::Broken, FrameFault::NotHttp,
         ""},
        {"a header line without a colon", kOk + "Content-Length 5\r\n\r\nhello", FrameState::Broken,
         FrameFault::BadHeaderLine, ""},
        {"a head without end", kOk + "X-Filler: " + std::string(20000, 'x'), FrameState::Broken,
         FrameFault::HeadTooLong, ""},
        {"a trailer without end", kOk + kChunked + "0\r\nX: " + std::string(20000, 't'),
         FrameState::Broken, FrameFault::TrailerTooLong, ""},
    };
    const std::vector<std::vector<int>> splits = {{1 << 20}, {1}, {3, 1, 7, 2}, {64}};
    for (const Case& c : cases) {
        for (const auto& pieces : splits) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(pieces.front()));
            const Read read = ReadAnswer(c.answer, pieces, 4096);
            EXPECT_EQ(read.state, c.state);
            EXPECT_EQ(read.fault, c.fault) << quote::to_string(read.fault);
            if (c.state == FrameState::Done) {
                EXPECT_EQ(read.body, c.body);
                EXPECT_EQ(read.framing, c.framing);
                EXPECT_EQ(read.status, c.status);
                EXPECT_FALSE(read.cut);
            }
        }
    }
}

TEST(PageFraming, AnswerEndsWhereItsFramingSaysWhateverFollows) {
    const std::string answer = kOk + kChunked + "5\r\nhello\r\n0\r\n\r\n";
    const Read read = ReadAnswer(answer + "HTTP/1.1 200 OK\r\n\r\nmore", {1 << 20}, 64, false);
    EXPECT_EQ(read.state, FrameState::Done) << "done before the connection ended";
    EXPECT_EQ(read.body, "hello");
    EXPECT_EQ(read.taken, static_cast<long long>(answer.size()));

    // Until the close, only an orderly close ends the body: a reset or a time limit does not.
    const std::string untilClose = kOk + "\r\nhello";
    EXPECT_EQ(ReadAnswer(untilClose, {1 << 20}, 64, true).state, FrameState::Done);
    EXPECT_EQ(ReadAnswer(untilClose, {1 << 20}, 64, false).fault, FrameFault::CutShort);
}

TEST(PageFraming, ABodyLongerThanTheBufferIsCutAndTheRestIsNotRead) {
    for (const std::string& answer :
         {kOk + kChunked + "8\r\n01234567\r\n8\r\n89abcdef\r\n0\r\n\r\n",
          kOk + "Content-Length: 16\r\n\r\n0123456789abcdef", kOk + "\r\n0123456789abcdef"}) {
        SCOPED_TRACE(answer);
        const Read read = ReadAnswer(answer, {1}, 10, false);
        EXPECT_EQ(read.state, FrameState::Done);
        EXPECT_TRUE(read.cut);
        EXPECT_EQ(read.body, "0123456789");
        EXPECT_LT(read.taken, static_cast<long long>(answer.size()));
    }
    // Exactly full is not cut.
    const Read full = ReadAnswer(kOk + "Content-Length: 10\r\n\r\n0123456789", {1}, 10);
    EXPECT_EQ(full.state, FrameState::Done);
    EXPECT_FALSE(full.cut);
}

TEST(PageFraming, EveryFaultHasAName) {
    for (int fault = 0; fault <= static_cast<int>(FrameFault::TooManyInterim); ++fault) {
        EXPECT_STRNE(quote::to_string(static_cast<FrameFault>(fault)), "?") << fault;
    }
    std::string interim;
    for (int i = 0; i <= quote::kMaxInterimAnswers; ++i) {
        interim += "HTTP/1.1 103 Early Hints\r\n\r\n";
    }
    EXPECT_EQ(ReadAnswer(interim + kOk + "\r\nx", {1 << 20}, 64).fault, FrameFault::TooManyInterim);
}

}  // namespace
