// The portfolio selection of both quote tabs and the list editor of the "Portfolios" tab, on the
// real window, with the file dialog replaced and the message boxes answered.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "support/TestSupport.h"
#include "tests/ui/GridImages.h"
#include "ui/CreatePortForm1.h"
#include "ui/QuoteGrid.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"

using ui::CreateStartupWindows;
using ui::QuoteGrid;
using ui::TFormQuote;

namespace {

using platform::MessageAnswer;
using platform::MessageRequest;
using testsupport::TempDir;

constexpr const char* kEditRefused =
    "Porfolio list currently open. Select Cancel or Save before editing another portfolio. ";
constexpr const char* kCreateRefused =
    "Porfolio list currently open. Select Cancel or Save before creating another portfolio. ";
constexpr const char* kSaveQuestion = "Are you sure you want to Save this portfolio list?";
constexpr const char* kCancelQuestion =
    "Are you sure you want to Cancel?  All work on this portfolio will  be lost if you click OK.";

class PortfolioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_.path()));
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<TFormQuote>(*session_);
        CreateStartupWindows(*form_);
        form_->PortfolioPauseMs = 0;
        windowChooser_ = form_->ChooseFile;
        form_->ChooseFile = [this] { return chosen_; };
        platform::SetMessageHandler([this](const MessageRequest& request) {
            messages_.push_back(request);
            if (answers_.empty()) {
                return MessageAnswer::Ok;
            }
            const MessageAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }

    void TearDown() override {
        platform::SetMessageHandler(nullptr);
        form_.reset();
        QDir::setCurrent(startFolder_);
    }

    void Choose(const std::string& path) { chosen_ = QString::fromStdString(path); }

    bool ListOpen() const { return !form_->StaticText12->isHidden(); }
    std::string EditorText() const { return form_->RichEdit2->toPlainText().toStdString(); }

    // Opens a list in the editor through "Edit Portfolio".
    void EditList(const TempDir& folder, const std::string& name) {
        Choose(folder.file(name));
        form_->Button5Click();
        ASSERT_TRUE(ListOpen());
    }

    TempDir home_;
    QString startFolder_;
    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<TFormQuote> form_;
    QString chosen_;
    std::function<QString()> windowChooser_;  // the window's own file dialog
    std::vector<MessageRequest> messages_;
    std::deque<MessageAnswer> answers_;
};

// Every line of the file shows as it is, and an unchanged list saved gives the file back: a
// save drops no line the user did not delete.
TEST_F(PortfolioTest, EditShowsEveryLineOfTheFileAndSavesItBackUnchanged) {
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
        std::string saved;
    };
    const std::string longLine(85, 'X');
    const Case cases[] = {
        {"blanks around a symbol", "IBM\n ge \nMSFT\n", "IBM\n ge \nMSFT\n", "IBM\n ge \nMSFT\n"},
        {"empty lines", "IBM\n\nMSFT\n\n", "IBM\n\nMSFT\n\n", "IBM\n\nMSFT\n\n"},
        {"blanks before the break", "IBM \nMSFT  \n", "IBM \nMSFT  \n", "IBM \nMSFT  \n"},
        {"carriage return and line feed", "IBM\r\nGE \r\n\r\nF\r\n", "IBM\nGE \n\nF\n",
         "IBM\nGE \n\nF\n"},
        {"last line without a break", "IBM\nMSFT", "IBM\nMSFT", "IBM\nMSFT\n"},
        {"a long line whole", longLine + "\nIBM\n", longLine + "\nIBM\n", longLine + "\nIBM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.write("list.txt", c.file);
        EditList(folder, "list.txt");
        EXPECT_EQ(EditorText(), c.shown);
        EXPECT_EQ(form_->StaticText12->text().toStdString(), "list.txt");
        EXPECT_FALSE(form_->RichEdit3->isHidden());
        EXPECT_EQ(form_->EditedPortfolio.toStdString(), "list.txt");
        EXPECT_EQ(form_->EditedFolder.toStdString(), folder.path());
        EXPECT_EQ(QDir::currentPath().toStdString(), home_.path()) << "the tabs' folder stays";
        EXPECT_EQ(folder.read("list.txt"), c.file) << "opening must not change the file";
        answers_ = {MessageAnswer::Ok};
        form_->Button7Click();
        ASSERT_FALSE(ListOpen());
        EXPECT_EQ(folder.read("list.txt"), c.saved);
    }
}

// The lines a load would not take as meant are marked while the list is edited, and the box's
// tooltip says why.
TEST_F(PortfolioTest, TheEditorMarksAnEmptyLineThatEndsTheListAndBlanksBeforeASymbol) {
    TempDir folder;
    folder.write("list.txt", "IBM\n\nMSFT\n");
    EditList(folder, "list.txt");
    ASSERT_EQ(form_->RichEdit2->extraSelections().size(), 1);
    EXPECT_EQ(form_->RichEdit2->extraSelections()[0].cursor.block().blockNumber(), 1);
    EXPECT_EQ(form_->RichEdit2->toolTip().toStdString(),
              "Line 2: An empty line ends the list: the 1 line below it is not loaded");
    form_->RichEdit2->setPlainText(" ge\nIBM\n");
    ASSERT_EQ(form_->RichEdit2->extraSelections().size(), 1);
    EXPECT_EQ(form_->RichEdit2->extraSelections()[0].cursor.block().blockNumber(), 0);
    form_->RichEdit2->setPlainText("IBM\nMSFT\n");
    EXPECT_TRUE(form_->RichEdit2->extraSelections().isEmpty());
    EXPECT_TRUE(form_->RichEdit2->toolTip().isEmpty());
}

TEST_F(PortfolioTest, EditOfAFileThatCannotBeReadReportsAndOpensNothing) {
    form_->RichEdit2->setPlainText("typed");
    Choose(home_.file("missing.txt"));
    form_->Button5Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Alter");
    EXPECT_NE(messages_[0].text.find("missing.txt"), std::string::npos) << messages_[0].text;
    EXPECT_FALSE(ListOpen());
    EXPECT_TRUE(form_->RichEdit3->isHidden());
    EXPECT_TRUE(form_->EditedPortfolio.isEmpty());
}

TEST_F(PortfolioTest, EditAndCreateRefuseWhileAListIsOpen) {
    home_.write("a.txt", "IBM\n");
    home_.write("b.txt", "GE\n");
    EditList(home_, "a.txt");
    // Typed on the empty line after the last symbol, where the file's last line break leaves it.
    form_->RichEdit2->moveCursor(QTextCursor::End);
    form_->RichEdit2->insertPlainText("NEW");

    Choose(home_.file("b.txt"));
    form_->Button5Click();
    form_->Button6Click();  // would block in the modal dialog if it did not refuse

    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].caption, "Attention");
    EXPECT_EQ(messages_[0].text, kEditRefused);
    EXPECT_EQ(messages_[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(messages_[1].caption, "Attention");
    EXPECT_EQ(messages_[1].text, kCreateRefused);
    EXPECT_EQ(EditorText(), "IBM\nNEW");
    EXPECT_EQ(form_->EditedPortfolio.toStdString(), "a.txt");
}

// Save with no list open writes nothing and says why (a box of its own, no question); Cancel
// has nothing to drop and stays silent.
TEST_F(PortfolioTest, SaveWithNoListSaysWhyAndWritesNothingAndCancelAsksNothing) {
    home_.write("input.txt", "IBM\n");
    form_->RichEdit2->setPlainText("typed");
    form_->Button7Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Attention");
    EXPECT_EQ(messages_[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(messages_[0].text,
              "No portfolio list is open, so there is nothing to save. Choose Edit Portfolio to "
              "open a list, or Create Portfolio to name a new one, then Save.");
    form_->Button8Click();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(EditorText(), "typed");
    EXPECT_EQ(home_.read("input.txt"), "IBM\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(PortfolioTest, CreateThenSaveWritesTheNewListInTheCurrentFolder) {
    EXPECT_EQ(form_->CreatePort1->windowTitle().toStdString(), "Create Portfolio");
    EXPECT_EQ(form_->CreatePort1->Label1->text().toStdString(),
              "Enter portfolio name (e.g. \"SP500_Stocks):");
    QTimer::singleShot(0, form_.get(), [this] {
        form_->CreatePort1->Edit1->setText("Tech");
        form_->CreatePort1->Button1->click();
    });
    form_->Button6Click();  // modal until the dialog's OK

    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(form_->StaticText12->text().toStdString(), "Tech.txt");
    EXPECT_TRUE(form_->CreatePort1->Edit1->text().isEmpty());
    EXPECT_FALSE(form_->CreatePort1->isVisible());
    EXPECT_FALSE(std::filesystem::exists(home_.file("Tech.txt"))) << "no file before Save";

    form_->RichEdit2->setPlainText("IBM\nmsft\n^DJI");
    form_->Button7Click();

    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Attention");
    EXPECT_EQ(messages_[0].text, kSaveQuestion);
    EXPECT_EQ(messages_[0].buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(home_.read("Tech.txt"), "IBM\nmsft\n^DJI\n");
    EXPECT_FALSE(ListOpen());
    EXPECT_TRUE(form_->RichEdit3->isHidden());
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(form_->EditedPortfolio.toStdString(), "Tech.txt") << "kept after Save";
}

TEST_F(PortfolioTest, CreateDialogCancelOpensNothing) {
    QTimer::singleShot(0, form_.get(), [this] {
        form_->CreatePort1->Edit1->setText("Tech");
        form_->CreatePort1->Button2->click();
    });
    form_->Button6Click();
    EXPECT_FALSE(ListOpen());
    EXPECT_TRUE(form_->CreatePort1->Edit1->text().isEmpty());
    EXPECT_TRUE(form_->EditedPortfolio.isEmpty());
}

TEST_F(PortfolioTest, SaveWritesEveryEditorLineEmptyLinesIncluded) {
    home_.write("list.txt", "IBM\nGE\n");
    EditList(home_, "list.txt");
    form_->RichEdit2->setPlainText("IBM\n\nF\n");
    form_->Button7Click();
    EXPECT_EQ(home_.read("list.txt"), "IBM\n\nF\n");
}

TEST_F(PortfolioTest, AnsweringCancelKeepsTheListOpenAndTheFileAsItWas) {
    home_.write("list.txt", "IBM\nGE\n");
    EditList(home_, "list.txt");
    form_->RichEdit2->setPlainText("CHANGED");

    answers_ = {MessageAnswer::Cancel, MessageAnswer::Cancel};
    form_->Button7Click();
    form_->Button8Click();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].text, kCancelQuestion);
    EXPECT_EQ(messages_[1].caption, "Attention");
    EXPECT_EQ(messages_[1].buttons, platform::MessageButtons::OkCancel);
    EXPECT_TRUE(ListOpen());
    EXPECT_EQ(EditorText(), "CHANGED");
    EXPECT_EQ(home_.read("list.txt"), "IBM\nGE\n");
}

TEST_F(PortfolioTest, ConfirmedCancelEmptiesTheEditorAndLeavesTheFile) {
    home_.write("list.txt", "IBM\nGE\n");
    EditList(home_, "list.txt");
    form_->RichEdit2->setPlainText("CHANGED");
    form_->Button8Click();
    EXPECT_FALSE(ListOpen());
    EXPECT_TRUE(form_->RichEdit3->isHidden());
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(home_.read("list.txt"), "IBM\nGE\n");
}

TEST_F(PortfolioTest, SaveWritesTheListsOwnFolderAfterTheCurrentFolderMoved) {
    TempDir listFolder;
    TempDir otherFolder;
    listFolder.write("list.txt", "IBM\n");
    otherFolder.write("list.txt", "UNRELATED\n");
    EditList(listFolder, "list.txt");

    // Whatever moves the current folder meanwhile.
    QDir::setCurrent(QString::fromStdString(otherFolder.path()));

    form_->RichEdit2->setPlainText("IBM\nGE");
    form_->Button7Click();
    EXPECT_EQ(listFolder.read("list.txt"), "IBM\nGE\n");
    EXPECT_EQ(otherFolder.read("list.txt"), "UNRELATED\n");

    // The same for a created list: it belongs to the folder current at its creation.
    QTimer::singleShot(0, form_.get(), [this] {
        form_->CreatePort1->Edit1->setText("made");
        form_->CreatePort1->Button1->click();
    });
    form_->Button6Click();
    QDir::setCurrent(QString::fromStdString(listFolder.path()));
    form_->RichEdit2->setPlainText("F");
    form_->Button7Click();
    EXPECT_EQ(otherFolder.read("made.txt"), "F\n");
    EXPECT_FALSE(std::filesystem::exists(listFolder.file("made.txt")));
}

// A save that fails part-way must leave the old list whole and the editor as it was. A file size
// limit makes the write fail for any user, root included.
TEST_F(PortfolioTest, FailedSaveKeepsTheOldFileAndTheEditorText) {
    const std::string oldList = "IBM\nGE\n";
    home_.write("list.txt", oldList);
    EditList(home_, "list.txt");
    const std::string edited = "AAPL\nMSFT\nORCL\nINTC\nCSCO\nNVDA\n";
    form_->RichEdit2->setPlainText(QString::fromStdString(edited));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 10;  // less than the new list, more than the old one
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    form_->Button7Click();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].caption, "Alter");
    EXPECT_NE(messages_[1].text.find("list.txt"), std::string::npos) << messages_[1].text;
    EXPECT_EQ(home_.read("list.txt"), oldList);
    EXPECT_TRUE(ListOpen());
    EXPECT_EQ(EditorText(), edited);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left behind";

    // Once the cause is gone the same list saves.
    messages_.clear();
    form_->Button7Click();
    EXPECT_EQ(home_.read("list.txt"), edited);
    EXPECT_FALSE(ListOpen());
}

TEST_F(PortfolioTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    TempDir folder;
    folder.write("list.txt", "IBM\n");
    EditList(folder, "list.txt");
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string probe = folder.file("probe");
    if (std::FILE* f = std::fopen(probe.c_str(), "w")) {
        std::fclose(f);
        std::filesystem::remove(probe);
        GTEST_SKIP() << "this user writes into read-only folders (root); the file size limit "
                        "case above covers the failed save, and scripts/test-as-user runs this "
                        "one as a user";
    }
    form_->RichEdit2->setPlainText("GE");
    form_->Button7Click();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].caption, "Alter");
    EXPECT_EQ(folder.read("list.txt"), "IBM\n");
    EXPECT_TRUE(ListOpen());
    EXPECT_EQ(EditorText(), "GE");
}

// ---- "Select Portfolio" on the quote tabs ----

// Rows of cells that a load would have filled, for as long as the result lives.
std::unique_ptr<testsupport::WrittenCells> FillGrid(QuoteGrid& grid, int rows,
                                                    const QString& mark) {
    grid.SetRowCount(rows);
    auto cells = std::make_unique<testsupport::WrittenCells>(grid);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < QuoteGrid::kColumnCount; ++column) {
            cells->Set(column, row, mark + QString::number(row));
        }
    }
    return cells;
}

TEST_F(PortfolioTest, ChoosingANewDelayedPortfolioBlanksTheGridButNotTheCounts) {
    TempDir folder;
    folder.write("tech.txt", "IBM\n");
    const auto filled = FillGrid(*form_->QT1, 45, "q");
    form_->Adv->setText("3");
    form_->Decl->setText("2");
    form_->NoChg->setText("1");
    form_->QT1->SetRow(7);

    Choose(folder.file("tech.txt"));
    form_->PortNameClick();

    EXPECT_EQ(form_->Portfolio->text().toStdString(), "tech.txt");
    EXPECT_EQ(form_->PortfolioPath(*form_->Portfolio), folder.file("tech.txt"));
    EXPECT_EQ(form_->QT1->RowCount(), 40);
    EXPECT_EQ(form_->QT1->Row(), 0);
    for (int row = 0; row < 40; ++row) {
        for (int column : {0, 1, 2, 4, 5, 6}) {
            ASSERT_TRUE(form_->QT1->Cell(column, row).isEmpty()) << row << "," << column;
        }
    }
    EXPECT_EQ(form_->Edit1->text().toStdString(), "");
    EXPECT_EQ(form_->Adv->text().toStdString(), "3");
    EXPECT_EQ(form_->Decl->text().toStdString(), "2");
    EXPECT_EQ(form_->NoChg->text().toStdString(), "1");
    EXPECT_TRUE(messages_.empty());
}

// Each tab keeps the folder its portfolio was chosen in: a file dialog of the other tab or the
// editor in another folder moves neither (once, every later load of the Quotes tab's list
// failed after the editor had opened a file elsewhere).
TEST_F(PortfolioTest, AFileDialogInAnotherFolderLeavesEachTabsPortfolioWhereItWasChosen) {
    TempDir quotesFolder;
    TempDir editorFolder;
    TempDir realTimeFolder;
    quotesFolder.write("tech.txt", "IBM\n");
    editorFolder.write("odd.txt", "F\n");
    realTimeFolder.write("rt.txt", "T\n");
    const std::string startPortfolio =
        QFileInfo(QString::fromStdString(form_->PortfolioPath(*form_->Portfolio1)))
            .absoluteFilePath()
            .toStdString();

    Choose(quotesFolder.file("tech.txt"));
    form_->PortNameClick();
    EditList(editorFolder, "odd.txt");
    EXPECT_EQ(form_->PortfolioPath(*form_->Portfolio), quotesFolder.file("tech.txt"));
    EXPECT_EQ(QFileInfo(QString::fromStdString(form_->PortfolioPath(*form_->Portfolio1)))
                  .absoluteFilePath()
                  .toStdString(),
              startPortfolio);

    Choose(realTimeFolder.file("rt.txt"));
    form_->Button1Click();
    EXPECT_EQ(form_->PortfolioPath(*form_->Portfolio), quotesFolder.file("tech.txt"));
    EXPECT_EQ(form_->PortfolioPath(*form_->Portfolio1), realTimeFolder.file("rt.txt"));
    EXPECT_EQ(form_->Portfolio->toolTip().toStdString(), quotesFolder.file("tech.txt"));
    EXPECT_EQ(QDir::currentPath().toStdString(), home_.path());

    // The same name in another folder is another portfolio: the grid is blanked for it.
    editorFolder.write("tech.txt", "GE\n");
    const auto filled = FillGrid(*form_->QT1, 5, "q");
    Choose(editorFolder.file("tech.txt"));
    form_->PortNameClick();
    EXPECT_EQ(form_->PortfolioPath(*form_->Portfolio), editorFolder.file("tech.txt"));
    EXPECT_TRUE(form_->QT1->Cell(0, 2).isEmpty());
    EXPECT_TRUE(messages_.empty());
}

// A name typed for a file that does not exist is refused at once, not at the next load.
TEST_F(PortfolioTest, TheWindowsFileDialogOffersTextFilesAndRefusesANewName) {
    TempDir folder;
    ASSERT_TRUE(windowChooser_);
    form_->ChooseFile = windowChooser_;
    QStringList filters;
    QTimer::singleShot(0, form_.get(), [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->selectFile(QString::fromStdString(folder.file("new.txt")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    form_->PortNameClick();
    EXPECT_EQ(filters, QStringList({"Text File (*.txt)", "All (*)"}));
    EXPECT_EQ(form_->Portfolio->text().toStdString(), "input.txt");
    EXPECT_EQ(form_->PortfolioPath(*form_->Portfolio), "input.txt");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Alter");
    EXPECT_NE(messages_[0].text.find(folder.file("new.txt") + " does not exist"), std::string::npos)
        << messages_[0].text;
}

TEST_F(PortfolioTest, ChoosingTheSamePortfolioAgainOrCancellingLeavesTheGrid) {
    const auto filled = FillGrid(*form_->QT1, 5, "q");
    Choose(home_.file("input.txt"));  // the name already selected
    form_->PortNameClick();
    EXPECT_EQ(form_->QT1->Cell(1, 3).toStdString(), "q3");

    Choose("");
    form_->PortNameClick();
    EXPECT_EQ(form_->QT1->Cell(1, 3).toStdString(), "q3");
    EXPECT_EQ(form_->Portfolio->text().toStdString(), "input.txt");
}

TEST_F(PortfolioTest, ChoosingARealTimePortfolioBlanksAllSevenColumnsAndLeavesTheOtherTab) {
    TempDir folder;
    folder.write("rt.txt", "IBM\n");
    const auto rtFilled = FillGrid(*form_->RT1, 45, "r");
    const auto filled = FillGrid(*form_->QT1, 5, "q");
    Choose(folder.file("rt.txt"));
    form_->Button1Click();

    EXPECT_EQ(form_->Portfolio1->text().toStdString(), "rt.txt");
    EXPECT_EQ(form_->PortfolioPath(*form_->Portfolio1), folder.file("rt.txt"));
    EXPECT_EQ(form_->Portfolio->text().toStdString(), "input.txt");
    EXPECT_EQ(QFileInfo(QString::fromStdString(form_->PortfolioPath(*form_->Portfolio)))
                  .absoluteFilePath()
                  .toStdString(),
              home_.file("input.txt"))
        << "the Quotes tab's portfolio is still the one of its own folder";
    EXPECT_EQ(form_->RT1->RowCount(), 40);
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < QuoteGrid::kColumnCount; ++column) {
            ASSERT_TRUE(form_->RT1->Cell(column, row).isEmpty()) << row << "," << column;
        }
    }
    EXPECT_EQ(form_->QT1->Cell(0, 2).toStdString(), "q2") << "the other tab's grid stays";
}

}  // namespace
