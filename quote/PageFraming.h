#pragma once

#include <cstdint>
#include <string>

// The framing reader of one quote page answer: the status line, the header block, then the body
// by its HTTP/1.1 framing (chunked, Content-Length, or until the server closes). Fed the bytes as
// they arrive, in any split; it writes the decoded body into the page buffer and says when the
// answer is done, so that reading stops at the end of the body even when the server (or a proxy)
// keeps the connection open. A broken frame is named by its cause.
namespace quote {

inline constexpr int kMaxAnswerHeadBytes = 16384;  // status line and header block
inline constexpr int kMaxChunkSizeLine = 1024;     // a size line with its extensions
inline constexpr int kMaxTrailerBytes = 16384;     // the trailer section after the last chunk
inline constexpr int kMaxInterimAnswers = 8;       // 1xx answers skipped before the real one
inline constexpr int kHttpOk = 200;

enum class FrameState {
    Reading,  // more bytes are needed
    Done,     // the answer is over: its head (not 200) or its body has been read
    Broken,   // the framing is broken: never a page
};

enum class FrameFault {
    None,
    CutShort,          // the connection ended before the answer did
    NotHttp,           // the first line is not an HTTP/1.x status line
    HeadTooLong,       // no end of the header block within kMaxAnswerHeadBytes
    BadHeaderLine,     // a header line without a name and a colon
    BadContentLength,  // not a number, or two different lengths
    UnknownCoding,     // a transfer coding other than chunked: the body cannot be read
    BadChunkSize,      // a size line that is not a hexadecimal size (with extensions)
    ChunkNotEnded,     // chunk data not followed by its line end
    TrailerTooLong,    // no end of the trailer section within kMaxTrailerBytes
    TooManyInterim,    // more than kMaxInterimAnswers 1xx answers
};

// "cut short", "not HTTP", ... (for logs and test messages).
const char* to_string(FrameFault fault);

enum class BodyFraming { None, Chunked, ContentLength, UntilClose };

class PageFrameReader {
  public:
    // The decoded body goes to body[0..capacity); a longer body is cut there (BodyCut), and the
    // answer then counts as done: the rest is never read.
    PageFrameReader(char* body, int capacity);

    // Takes the next bytes of the answer; bytes after its end are left unread.
    FrameState Feed(const char* bytes, int count);
    // The server closed the connection: this ends a body that runs until the close; anything
    // else not yet done is cut short.
    FrameState Closed();
    // The connection ended otherwise (an error, a reset, a time limit): anything not yet done is
    // cut short, since a body that runs until the close never saw its close.
    FrameState Abandoned();

    FrameState State() const { return state_; }
    FrameFault Fault() const { return fault_; }
    int Status() const { return status_; }  // 0 until a status line has been read
    BodyFraming Framing() const { return framing_; }
    int BodyLength() const { return bodyLength_; }
    bool BodyCut() const { return bodyCut_; }
    // Bytes of the answer taken so far (head, framing and body).
    long long Taken() const { return taken_; }
    // Done with a 200 status: the body is the page.
    bool IsPage() const { return state_ == FrameState::Done && status_ == kHttpOk; }

  private:
    enum class Phase { Head, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Data, UntilClose, Over };

    int TakeHead(const char* bytes, int count);
    bool ReadHead();
    int TakeLine(const char* bytes, int count, int limit, FrameFault tooLong);
    bool ReadChunkSize();
    int TakeData(const char* bytes, int count, long long& left);
    void Break(FrameFault fault);
    void Finish();

    char* body_;
    int capacity_;
    int bodyLength_ = 0;
    bool bodyCut_ = false;
    FrameState state_ = FrameState::Reading;
    FrameFault fault_ = FrameFault::None;
    Phase phase_ = Phase::Head;
    BodyFraming framing_ = BodyFraming::None;
    int status_ = 0;
    int interimAnswers_ = 0;
    long long taken_ = 0;
    long long left_ = 0;    // bytes left of the current chunk or of the Content-Length body
    std::string line_;      // the head, a size line or a trailer line being gathered
    int trailerBytes_ = 0;  // of the trailer section so far
};

}  // namespace quote
