#include "quote/PortfolioReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// Returns false at the end of the file when nothing was read.
bool ReadPiece(std::FILE* file, char (&piece)[kPortfolioReadChunk + 1]) {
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
    return length > 0;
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

int ReadPortfolioLines(std::FILE* file, char (&symbols)[kTableCapacity][kSlotSize],
                       std::int32_t (&lengths)[kTableCapacity]) {
    char piece[kPortfolioReadChunk + 1];
    int lines = 0;
    while (lines < kTableCapacity && ReadPiece(file, piece)) {
        // The line is a terminated text: a zero byte in the file ends it early.
        std::size_t length = std::strlen(piece);
        if (length > 0 && piece[length - 1] == '\n') {
            piece[--length] = '\0';
            if (length > 0 && piece[length - 1] == ' ') {
                piece[--length] = '\0';
            }
        }
        if (length > static_cast<std::size_t>(kSlotMaxLength)) {
            length = kSlotMaxLength;
        }
        std::memcpy(symbols[lines], piece, length);
        symbols[lines][length] = '\0';
        lengths[lines] = static_cast<std::int32_t>(length);
        ++lines;
    }
    return lines;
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
