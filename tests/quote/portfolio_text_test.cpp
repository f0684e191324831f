// The list editor's view of a portfolio file without a window: the lines it shows, the bytes it
// saves, and the safe save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "quote/PortfolioText.h"
#include "support/TestSupport.h"

namespace {

// The editor marks the lines a load would not take as the user means them: an empty line with
// text after it ends the list, and blanks before a symbol go with it.
TEST(PortfolioText, EmptyLinesThatEndTheListAndBlanksBeforeASymbolAreMarked) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, std::string>> marks;
    };
    const Case cases[] = {
        {"a clean list", "IBM\nMSFT\n", {}},
        {"empty lines at the end lose nothing", "IBM\nMSFT\n\n\n", {}},
        {"an empty line ends the list",
         "IBM\n\nMSFT\nKO\n",
         {{2, "An empty line ends the list: the 2 lines below it are not loaded"}}},
        {"a second empty line",
         "IBM\n\nMSFT\n\nKO",
         {{2, "An empty line ends the list: the 2 lines below it are not loaded"},
          {4, "An empty line: the list has already ended above"}}},
        {"blanks before symbols",
         " ge\n\tF\nIBM \n   \n",
         {{1, "Blanks before the symbol: they go with it, so it is not found"},
          {2, "Blanks before the symbol: they go with it, so it is not found"},
          {4, "A line of blanks: it loads as a symbol not found"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, std::string>> marks;
        for (const quote::PortfolioLineMark& mark : quote::MarkPortfolioLines(c.text)) {
            marks.emplace_back(mark.line, mark.message);
        }
        EXPECT_EQ(marks, c.marks);
    }
}

// The editor shows every line as it is, and saving what it shows gives the file back.
TEST(PortfolioText, EditorTextIsEveryLineAsItIsAndSavesBackUnchanged) {
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
        std::string saved;  // the bytes a save of the unchanged text writes
    };
    const std::string longLine(85, 'X');
    const Case cases[] = {
        {"blanks around a symbol", "IBM\n ge \nMSFT\n", "IBM\n ge \nMSFT\n", "IBM\n ge \nMSFT\n"},
        {"empty lines, also at the end", "IBM\n\nMSFT\n\n", "IBM\n\nMSFT\n\n", "IBM\n\nMSFT\n\n"},
        {"blanks before the break", "IBM \nMSFT  \n", "IBM \nMSFT  \n", "IBM \nMSFT  \n"},
        {"carriage return and line feed", "IBM\r\nGE \r\n\r\nF\r\n", "IBM\nGE \n\nF\n",
         "IBM\nGE \n\nF\n"},
        {"a lone carriage return stays", "I\rBM\n", "I\rBM\n", "I\rBM\n"},
        {"last line without a break", "IBM\nMSFT ", "IBM\nMSFT ", "IBM\nMSFT \n"},
        {"a long line whole", longLine + "\nIBM\n", longLine + "\nIBM\n", longLine + "\nIBM\n"},
        {"empty file", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quote::EditorText(c.file), c.shown);
        EXPECT_EQ(quote::ListFileBytes(quote::EditorText(c.file)), c.saved);
    }
}

TEST(PortfolioText, SavedBytesEndEveryLineWithALineFeed) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},     {"IBM", "IBM\n"}, {"IBM\nGE", "IBM\nGE\n"}, {"IBM\n\nGE\n", "IBM\n\nGE\n"},
        {"\n", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quote::ListFileBytes(c.text), c.bytes);
    }
}

TEST(PortfolioText, SafeSaveReplacesTheListWholeOrNotAtAll) {
    testsupport::TempDir dir;
    dir.write("list.txt", "IBM\n");
    ::chmod(dir.file("list.txt").c_str(), 0640);

    const platform::Status saved = quote::SaveListSafely(dir.file("list.txt"), "GE\nF");
    ASSERT_TRUE(saved) << saved.to_string();
    EXPECT_EQ(dir.read("list.txt"), "GE\nF\n");
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("list.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the list keeps its permissions";

    // A folder that does not exist: the reason comes back, nothing is written anywhere.
    const platform::Status failed = quote::SaveListSafely(dir.file("gone/list.txt"), "X");
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());
    EXPECT_EQ(failed.to_string(), failed.error());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left behind";
}

}  // namespace
