#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quote/LoadnProcessRt.h"
#include "quote/PortfolioReader.h"
#include "support/TestSupport.h"

namespace {

struct Slots {
    char symbols[quote::kTableCapacity][quote::kSlotSize] = {};
    std::int32_t lengths[quote::kTableCapacity] = {};
};

struct Line {
    std::string text;
    int length;
};

// Reads bytes as a portfolio file and returns the stored slots with their lengths.
std::vector<Line> ReadBytes(const std::string& bytes) {
    testsupport::TempDir dir;
    dir.write("p.txt", bytes);
    auto stored = std::make_unique<Slots>();
    const platform::Result<int> read =
        quote::ReadPortfolio(dir.file("p.txt"), stored->symbols, stored->lengths);
    EXPECT_TRUE(read.ok()) << read.error();
    std::vector<Line> lines;
    for (int i = 0; read.ok() && i < read.value(); ++i) {
        lines.push_back({stored->symbols[i], stored->lengths[i]});
    }
    return lines;
}

std::string Describe(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        out += "[" + line.text + "]" + std::to_string(line.length) + " ";
    }
    return out;
}

TEST(PortfolioReaderTest, LinesBecomeSlots) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"bare line feeds", "IBM\nmsft\n", "[IBM]3 [msft]4 "},
        {"carriage return pairs", "IBM\r\nMSFT\r\n", "[IBM]3 [MSFT]4 "},
        {"last line without line feed keeps its blank", "IBM\nABC ", "[IBM]3 [ABC ]4 "},
        {"one blank before the line feed goes", "ABC \n", "[ABC]3 "},
        {"only one blank goes", "ABC  \r\n", "[ABC ]4 "},
        {"empty line is a line", "IBM\n\nT\n", "[IBM]3 []0 [T]1 "},
        {"long line keeps its first six", "TOOLONGSYM\n", "[TOOLON]6 "},
        {"lone carriage return stays", "A\rB\n", "[A\rB]3 "},
        {"zero byte ends the line's text", std::string("A\0B\nC\n", 6), "[A]1 [C]1 "},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(ReadBytes(c.bytes)), c.expected) << c.name;
    }
}

TEST(PortfolioReaderTest, LongLinesAreReadIn79CharacterPieces) {
    // 500 characters: six pieces of 79, then 26 characters with the line feed.
    const auto lines = ReadBytes(std::string(500, 'A') + "\nIBM\n");
    ASSERT_EQ(lines.size(), 8u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[i].text, "AAAAAA");
        EXPECT_EQ(lines[i].length, 6);
    }
    EXPECT_EQ(lines[7].text, "IBM");
}

TEST(PortfolioReaderTest, BinaryBytesStayInsideTheSlots) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        bytes += static_cast<char>((i * 37 + 11) % 256);
    }
    const auto lines = ReadBytes(bytes);
    EXPECT_FALSE(lines.empty());
    for (const Line& line : lines) {
        EXPECT_LE(line.length, quote::kSlotMaxLength);
        EXPECT_LE(line.text.size(), static_cast<size_t>(quote::kSlotMaxLength));
    }
}

TEST(PortfolioReaderTest, StopsAtTheTableCapacity) {
    std::string bytes;
    for (int i = 0; i < 4500; ++i) {
        bytes += "S" + std::to_string(i) + "\n";
    }
    const auto lines = ReadBytes(bytes);
    ASSERT_EQ(lines.size(), static_cast<size_t>(quote::kTableCapacity));
    EXPECT_EQ(lines.back().text, "S3999");
}

TEST(PortfolioReaderTest, OnlyReadableRegularFilesOpen) {
    testsupport::TempDir dir;
    dir.write("readonly.txt", "IBM\n");
    ::chmod(dir.file("readonly.txt").c_str(), 0444);
    std::filesystem::create_directory(dir.file("folder.txt"));
    ::mkfifo(dir.file("pipe.txt").c_str(), 0644);
    dir.write("locked.txt", "IBM\n");
    ::chmod(dir.file("locked.txt").c_str(), 0);

    auto stored = std::make_unique<Slots>();
    // The reason a portfolio was not opened, empty when it was.
    const auto refusal = [&](const std::string& name) {
        return quote::ReadPortfolio(dir.file(name), stored->symbols, stored->lengths).error();
    };
    EXPECT_EQ(refusal("readonly.txt"), "");
    EXPECT_EQ(refusal("missing.txt"), "No such file or directory");
    EXPECT_EQ(refusal("folder.txt"), "Is a directory");
    EXPECT_EQ(refusal("pipe.txt"), "not a regular file");
    if (::geteuid() != 0) {  // permissions do not bind the superuser
        EXPECT_EQ(refusal("locked.txt"), "Permission denied");
    }
}

}  // namespace

namespace {

// What a read finds of a list's length: the line that ends it, the lines after it that hold
// text, and a list longer than the table, counted to its end; with the notes a load says.
TEST(PortfolioListTest, TheEndOfTheListAndItsLengthAreFoundAndSaid) {
    std::string long20k;
    for (int i = 0; i < 20000; ++i) {
        long20k += "S" + std::to_string(i % 1000) + "\n";
    }
    struct Case {
        const char* name;
        std::string bytes;
        int lines;
        int symbols;
        int endLine;
        int unread;
        std::string endNote;
        std::string delayedNote;
        std::string rtNote = "";
    };
    const Case cases[] = {
        {"a blank line ends the list", "AAPL\n\nMSFT\n", 3, 1, 2, 1,
         "line 2 is empty and ends the list: 1 line after it is not read", ""},
        {"blank and empty lines after the end are no symbols lost",
         "AAPL\nIBM\n\n  \n\nMSFT\nKO\n\n", 8, 2, 3, 2,
         "line 3 is empty and ends the list: 2 lines after it are not read", ""},
        {"a trailing empty line loses nothing", "AAPL\nMSFT\n\n", 3, 2, 3, 0, "", ""},
        {"no end at all", "AAPL\nMSFT", 2, 2, 0, 0, "", ""},
        {"a line starting with 0xFF ends it too", "AAPL\n\xff\nMSFT\n", 3, 1, 2, 1,
         "line 2 ends the list: 1 line after it is not read", ""},
        {"a long line counts as one line of the file", std::string(100, 'A') + "\n\nMSFT\n", 4, 2,
         2, 1, "line 2 is empty and ends the list: 1 line after it is not read", ""},
        {"20,000 symbols: the table holds 4,000, the count goes on", long20k, 4000, 20000, 0, 0, "",
         "2,000 of 20,000 symbols loaded: the Quotes tab holds 2,000",
         "19,940 symbols left out: the RealTime tab shows the first 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        dir.write("p.txt", c.bytes);
        auto stored = std::make_unique<Slots>();
        platform::Result<platform::File> file = quote::OpenPortfolio(dir.file("p.txt"));
        ASSERT_TRUE(file.ok());
        const quote::PortfolioList list =
            quote::ReadPortfolioList(file.value().get(), stored->symbols, stored->lengths);
        EXPECT_EQ(list.lines, c.lines);
        EXPECT_EQ(list.symbols, c.symbols);
        EXPECT_EQ(list.endLine, c.endLine);
        EXPECT_EQ(list.unreadLines, c.unread);
        EXPECT_EQ(quote::ListEndNote(list), c.endNote);
        EXPECT_EQ(quote::DelayedLimitNote(list, quote::kRequestedSlots), c.delayedNote);
        EXPECT_EQ(quote::RtLeftOutNote(list), c.rtNote);
    }
    EXPECT_EQ(quote::GroupedCount(1234567), "1,234,567");
    EXPECT_EQ(quote::GroupedCount(999), "999");
}

}  // namespace
