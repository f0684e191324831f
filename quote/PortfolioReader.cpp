#include "quote/PortfolioReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quote {
namespace {

// One character in text mode: a carriage return and line feed pair reads as one line feed.
int GetTextChar(std::FILE* file) {
    const int c = std::getc(file);
    if (c != '\r') {
        return c;
    }
    const int next = std::getc(file);
    if (next == '\n') {
        return '\n';
    }
    if (next != EOF) {
        std::ungetc(next, file);
    }
    return c;
}

// Reads one piece of at most kPortfolioReadChunk characters, up to and including a line feed.
// Returns the characters read, 0 at the end of the file.
int ReadPiece(std::FILE* file, char (&piece)[kPortfolioReadChunk + 1]) {
    int length = 0;
    while (length < kPortfolioReadChunk) {
        const int c = GetTextChar(file);
        if (c == EOF) {
            break;
        }
        piece[length++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    piece[length] = '\0';
    return length;
}

// A piece as its slot keeps it: a terminated text (a zero byte in the file ends it early) less
// a final line feed and one blank before it; at most kSlotMaxLength characters.
std::size_t SlotText(char (&piece)[kPortfolioReadChunk + 1]) {
    std::size_t length = std::strlen(piece);
    if (length > 0 && piece[length - 1] == '\n') {
        piece[--length] = '\0';
        if (length > 0 && piece[length - 1] == ' ') {
            piece[--length] = '\0';
        }
    }
    return std::min(length, static_cast<std::size_t>(kSlotMaxLength));
}

bool HasText(const char* piece, int length) {
    for (int i = 0; i < length; ++i) {
        if (piece[i] != ' ' && piece[i] != '\t' && piece[i] != '\n' && piece[i] != '\r') {
            return true;
        }
    }
    return false;
}

}  // namespace

platform::Result<platform::File> OpenPortfolio(const std::string& name) {
    using Opened = platform::Result<platform::File>;
    // Non-blocking open, so that a pipe of that name cannot hold the load.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Opened::Fail(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int reason = errno;
        ::close(fd);
        return Opened::Fail(std::strerror(reason));
    }
    if (!S_ISREG(info.st_mode)) {
        // A folder or a device opens but is no list.
        ::close(fd);
        return Opened::Fail(S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "r");
    if (file == nullptr) {
        const int reason = errno;
        ::close(fd);
        return Opened::Fail(std::strerror(reason));
    }
    return Opened::Ok(platform::File(file));
}

PortfolioList ReadPortfolioList(std::FILE* file, char (&symbols)[kTableCapacity][kSlotSize],
                                std::int32_t (&lengths)[kTableCapacity]) {
    PortfolioList list;
    char piece[kPortfolioReadChunk + 1];
    int fileLine = 1;          // the line of the file the next piece belongs to
    bool lineStart = true;     // the next piece starts that line
    bool lineHasText = false;  // the line after the list's end read so far holds text
    int pieces = 0;
    for (int read; pieces < kMaxCountedPieces && (read = ReadPiece(file, piece)) > 0; ++pieces) {
        const bool endsLine = piece[read - 1] == '\n';
        if (list.endLine != 0) {
            lineHasText = lineHasText || HasText(piece, read);
        }
        const std::size_t length = SlotText(piece);
        if (list.lines < kTableCapacity) {
            std::memcpy(symbols[list.lines], piece, length);
            symbols[list.lines][length] = '\0';
            lengths[list.lines] = static_cast<std::int32_t>(length);
            ++list.lines;
        }
        if (list.endLine == 0) {
            if (length == 0 || static_cast<unsigned char>(piece[0]) == kEmptySlotMark) {
                list.endLine = fileLine;
                list.endLineEmpty = lineStart && length == 0;
            } else {
                ++list.symbols;
            }
        }
        if (endsLine) {
            if (list.endLine != 0 && fileLine > list.endLine && lineHasText) {
                ++list.unreadLines;
            }
            lineHasText = false;
            ++fileLine;
        }
        lineStart = endsLine;
    }
    if (list.endLine != 0 && fileLine > list.endLine && lineHasText) {
        ++list.unreadLines;
    }
    return list;
}

int ReadPortfolioLines(std::FILE* file, char (&symbols)[kTableCapacity][kSlotSize],
                       std::int32_t (&lengths)[kTableCapacity]) {
    return ReadPortfolioList(file, symbols, lengths).lines;
}

std::string GroupedCount(int count) {
    const std::string digits = std::to_string(count < 0 ? -static_cast<long long>(count) : count);
    std::string out = count < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string ListEndNote(const PortfolioList& list) {
    if (list.endLine == 0 || list.unreadLines == 0) {
        return {};  // the list ran to the end of the file, or nothing follows its end
    }
    const std::string line = "line " + GroupedCount(list.endLine);
    return (list.endLineEmpty ? line + " is empty and ends the list: "
                              : line + " ends the list: ") +
           GroupedCount(list.unreadLines) +
           (list.unreadLines == 1 ? " line after it is not read" : " lines after it are not read");
}

std::string DelayedLimitNote(const PortfolioList& list, int limit) {
    if (list.symbols <= limit) {
        return {};
    }
    return GroupedCount(limit) + " of " + GroupedCount(list.symbols) +
           " symbols loaded: the Quotes tab holds " + GroupedCount(limit);
}

platform::Result<int> ReadPortfolio(const std::string& name,
                                    char (&symbols)[kTableCapacity][kSlotSize],
                                    std::int32_t (&lengths)[kTableCapacity]) {
    const platform::Result<platform::File> file = OpenPortfolio(name);
    if (!file) {
        return platform::Result<int>::Fail(file.error());
    }
    return platform::Result<int>::Ok(ReadPortfolioLines(file.value().get(), symbols, lengths));
}

}  // namespace quote
