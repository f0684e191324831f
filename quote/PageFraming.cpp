#include "quote/PageFraming.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "quote/AsciiChars.h"

namespace quote {
namespace {

constexpr int kMaxChunkSizeDigits = 15;      // below 2^60: no overflow, far beyond any page
constexpr int kMaxContentLengthDigits = 18;  // below 10^18
constexpr int kChunkDataEndLimit = 2;        // CR LF (or a bare LF)
constexpr std::string_view kHttpVersion = "HTTP/1.";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The line without its line end (LF, or CR LF).
std::string_view WithoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

int HexDigit(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    const char lower = LowerAscii(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The status of "HTTP/1.x NNN reason", or 0 when the line is not one.
int StatusOf(std::string_view line) {
    if (line.size() < kHttpVersion.size() + 5 ||
        line.substr(0, kHttpVersion.size()) != kHttpVersion ||
        !IsDigit(line[kHttpVersion.size()]) || line[kHttpVersion.size() + 1] != ' ') {
        return 0;
    }
    const std::string_view code = line.substr(kHttpVersion.size() + 2, 3);
    if (!std::all_of(code.begin(), code.end(), IsDigit) || code[0] == '0') {
        return 0;
    }
    if (line.size() > kHttpVersion.size() + 5 && line[kHttpVersion.size() + 5] != ' ') {
        return 0;
    }
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

struct HeaderField {
    std::string_view name;
    std::string value;
};

// Calls each(item) for the comma-separated items of a header value, blanks trimmed, empty
// items skipped; stops and returns false when each does.
template <typename Each>
bool ForEachListItem(std::string_view value, Each each) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        const std::string_view item = Trimmed(value.substr(0, comma));
        if (!item.empty() && !each(item)) {
            return false;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        value.remove_prefix(comma + 1);
    }
    return true;
}

bool ReadLength(std::string_view item, long long& length) {
    if (item.empty() || item.size() > kMaxContentLengthDigits ||
        !std::all_of(item.begin(), item.end(), IsDigit)) {
        return false;
    }
    length = 0;
    for (const char c : item) {
        length = length * 10 + (c - '0');
    }
    return true;
}

}  // namespace

const char* to_string(FrameFault fault) {
    switch (fault) {
        case FrameFault::None:
            return "none";
        case FrameFault::CutShort:
            return "cut short";
        case FrameFault::NotHttp:
            return "not HTTP";
        case FrameFault::HeadTooLong:
            return "head too long";
        case FrameFault::BadHeaderLine:
            return "bad header line";
        case FrameFault::BadContentLength:
            return "bad Content-Length";
        case FrameFault::UnknownCoding:
            return "unknown transfer coding";
        case FrameFault::BadChunkSize:
            return "bad chunk size";
        case FrameFault::ChunkNotEnded:
            return "chunk not ended";
        case FrameFault::TrailerTooLong:
            return "trailer too long";
        case FrameFault::TooManyInterim:
            return "too many interim answers";
    }
    return "?";
}

PageFrameReader::PageFrameReader(char* body, int capacity)
    : body_(body), capacity_(std::max(capacity, 0)) {}

void PageFrameReader::Break(FrameFault fault) {
    state_ = FrameState::Broken;
    fault_ = fault;
    phase_ = Phase::Over;
}

void PageFrameReader::Finish() {
    state_ = FrameState::Done;
    phase_ = Phase::Over;
}

FrameState PageFrameReader::Feed(const char* bytes, int count) {
    int at = 0;
    while (at < count && state_ == FrameState::Reading) {
        const char* next = bytes + at;
        const int left = count - at;
        switch (phase_) {
            case Phase::Head:
                at += TakeHead(next, left);
                break;
            case Phase::ChunkSize:
                at += TakeLine(next, left, kMaxChunkSizeLine, FrameFault::BadChunkSize);
                if (state_ == FrameState::Reading && !line_.empty() && line_.back() == '\n' &&
                    ReadChunkSize()) {
                    line_.clear();
                }
                break;
            case Phase::ChunkData:
                at += TakeData(next, left, left_);
                if (state_ == FrameState::Reading && left_ == 0) {
                    phase_ = Phase::ChunkDataEnd;
                }
                break;
            case Phase::ChunkDataEnd:
                at += TakeLine(next, left, kChunkDataEndLimit, FrameFault::ChunkNotEnded);
                if (state_ == FrameState::Reading && !line_.empty() && line_.back() == '\n') {
                    if (!WithoutLineEnd(line_).empty()) {
                        Break(FrameFault::ChunkNotEnded);
                    } else {
                        line_.clear();
                        phase_ = Phase::ChunkSize;
                    }
                }
                break;
            case Phase::Trailer: {
                const int taken =
                    TakeLine(next, left, kMaxTrailerBytes, FrameFault::TrailerTooLong);
                at += taken;
                trailerBytes_ += taken;
                if (trailerBytes_ > kMaxTrailerBytes) {
                    Break(FrameFault::TrailerTooLong);
                } else if (state_ == FrameState::Reading && !line_.empty() &&
                           line_.back() == '\n') {
                    const bool last = WithoutLineEnd(line_).empty();
                    line_.clear();
                    if (last) {
                        Finish();
                    }
                }
                break;
            }
            case Phase::Data:
                at += TakeData(next, left, left_);
                if (state_ == FrameState::Reading && left_ == 0) {
                    Finish();
                }
                break;
            case Phase::UntilClose: {
                long long unbounded = left;
                at += TakeData(next, left, unbounded);
                break;
            }
            case Phase::Over:
                at = count;
                break;
        }
    }
    taken_ += at;
    return state_;
}

int PageFrameReader::TakeHead(const char* bytes, int count) {
    int at = 0;
    while (at < count) {
        const char c = bytes[at++];
        line_ += c;
        if (c == '\n') {
            const std::string_view head = line_;
            const bool ended = head.ends_with("\n\n") || head.ends_with("\n\r\n") || head == "\n" ||
                               head == "\r\n";
            if (ended) {
                if (ReadHead()) {
                    line_.clear();
                }
                return at;
            }
        }
        if (static_cast<int>(line_.size()) > kMaxAnswerHeadBytes) {
            Break(FrameFault::HeadTooLong);
            return at;
        }
    }
    return at;
}

bool PageFrameReader::ReadHead() {
    std::vector<HeaderField> fields;
    std::string_view rest = line_;
    bool first = true;
    int status = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line =
            WithoutLineEnd(rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (first) {
            first = false;
            status = StatusOf(line);
            if (status == 0) {
                Break(FrameFault::NotHttp);
                return false;
            }
            continue;
        }
        if (line.empty()) {
            break;
        }
        if (IsBlank(line.front())) {
            // An old-style folded line continues the field before it.
            if (fields.empty()) {
                Break(FrameFault::BadHeaderLine);
                return false;
            }
            fields.back().value += ' ';
            fields.back().value += Trimmed(line);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 ||
            std::any_of(line.begin(), line.begin() + static_cast<long>(colon), IsBlank)) {
            Break(FrameFault::BadHeaderLine);
            return false;
        }
        fields.push_back({line.substr(0, colon), std::string(Trimmed(line.substr(colon + 1)))});
    }
    if (first) {
        Break(FrameFault::NotHttp);
        return false;
    }

    status_ = status;
    if (status >= 100 && status < 200 && status != 101) {
        // An interim answer (100 Continue, 103 Early Hints): the real one follows.
        if (++interimAnswers_ > kMaxInterimAnswers) {
            Break(FrameFault::TooManyInterim);
            return false;
        }
        return true;
    }
    if (status != kHttpOk) {
        Finish();  // a refusal or an error: its body is of no use
        return true;
    }

    bool codings = false;
    bool chunked = false;
    bool hasLength = false;
    long long length = -1;
    for (const HeaderField& field : fields) {
        if (SameWord(field.name, "Transfer-Encoding")) {
            const bool readable = ForEachListItem(field.value, [&](std::string_view coding) {
                codings = true;
                if (chunked || !SameWord(coding, "chunked")) {
                    return false;  // only one chunked coding, and nothing else, can be read
                }
                chunked = true;
                return true;
            });
            if (!readable) {
                Break(FrameFault::UnknownCoding);
                return false;
            }
        } else if (SameWord(field.name, "Content-Length")) {
            // "Content-Length: 5, 5" is one length said twice; two different ones are a lie.
            bool items = false;
            const bool readable = ForEachListItem(field.value, [&](std::string_view item) {
                long long value = 0;
                if (!ReadLength(item, value) || (hasLength && value != length)) {
                    return false;
                }
                items = hasLength = true;
                length = value;
                return true;
            });
            if (!readable || !items) {
                Break(FrameFault::BadContentLength);
                return false;
            }
        }
    }
    line_.clear();
    if (codings) {
        // Transfer-Encoding wins over any Content-Length.
        framing_ = BodyFraming::Chunked;
        phase_ = Phase::ChunkSize;
    } else if (hasLength) {
        framing_ = BodyFraming::ContentLength;
        left_ = length;
        phase_ = Phase::Data;
        if (length == 0) {
            Finish();
        }
    } else {
        framing_ = BodyFraming::UntilClose;
        phase_ = Phase::UntilClose;
    }
    return true;
}

int PageFrameReader::TakeLine(const char* bytes, int count, int limit, FrameFault tooLong) {
    const void* lineEnd = std::memchr(bytes, '\n', static_cast<size_t>(count));
    const int take = lineEnd == nullptr
                         ? count
                         : static_cast<int>(static_cast<const char*>(lineEnd) - bytes) + 1;
    if (static_cast<long long>(line_.size()) + take > limit) {
        Break(tooLong);
        return take;
    }
    line_.append(bytes, static_cast<size_t>(take));
    return take;
}

bool PageFrameReader::ReadChunkSize() {
    const std::string_view line = WithoutLineEnd(line_);
    size_t at = 0;
    long long size = 0;
    while (at < line.size() && HexDigit(line[at]) >= 0) {
        if (static_cast<int>(at) >= kMaxChunkSizeDigits) {
            Break(FrameFault::BadChunkSize);
            return false;
        }
        size = size * 16 + HexDigit(line[at]);
        ++at;
    }
    if (at == 0) {
        Break(FrameFault::BadChunkSize);
        return false;
    }
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    // Chunk extensions (";name=value") carry nothing a page needs.
    if (at < line.size() && line[at] != ';') {
        Break(FrameFault::BadChunkSize);
        return false;
    }
    if (size == 0) {
        phase_ = Phase::Trailer;
        trailerBytes_ = 0;
    } else {
        left_ = size;
        phase_ = Phase::ChunkData;
    }
    return true;
}

int PageFrameReader::TakeData(const char* bytes, int count, long long& left) {
    const int wanted = static_cast<int>(std::min<long long>(count, left));
    const int room = capacity_ - bodyLength_;
    const int copied = std::min(wanted, room);
    if (copied > 0) {
        std::memcpy(body_ + bodyLength_, bytes, static_cast<size_t>(copied));
        bodyLength_ += copied;
    }
    left -= copied;
    if (wanted > room) {
        // More body than the buffer holds: the page is what fits, and the rest is not read.
        bodyCut_ = true;
        Finish();
    }
    return copied;
}

FrameState PageFrameReader::Closed() {
    if (state_ == FrameState::Reading) {
        if (phase_ == Phase::UntilClose) {
            Finish();
        } else {
            Break(FrameFault::CutShort);
        }
    }
    return state_;
}

FrameState PageFrameReader::Abandoned() {
    if (state_ == FrameState::Reading) {
        Break(FrameFault::CutShort);
    }
    return state_;
}

}  // namespace quote
