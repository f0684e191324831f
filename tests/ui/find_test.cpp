// Find symbol and the chart page on the real window: the loaded symbols are laid into the quote
// table, the grid and the row-text store as a load leaves them; message boxes are answered and
// the browser is a recorder.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "support/TestSupport.h"
#include "tests/quote/QuoteValues.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

using ui::QuoteGrid;
using ui::TFormQuote;

namespace {

using platform::MessageRequest;

constexpr const char* kNotFound = "Symbol Not Found!";
constexpr const char* kRefused =
    "Find symbol function is not available until all quotes have loaded";

class FindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<TFormQuote>(*session_);
        form_->FindPauseMs = 0;
        form_->show();
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(testsupport::WaitFor([this] {
            return form_->windowHandle() != nullptr && form_->windowHandle()->isExposed();
        }));
        platform::SetMessageHandler([this](const MessageRequest& request) {
            messages_.push_back(request);
            return platform::MessageAnswer::Ok;
        });
        platform::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }

    void TearDown() override {
        platform::SetMessageHandler(nullptr);
        platform::SetUrlOpener(nullptr);
        form_.reset();
    }

    // What a delayed load of these symbols leaves behind: table entries, grid rows, store lines.
    void Load(const std::vector<std::string>& symbols) {
        quote::QuoteTable& table = session_->QuoteTbl;
        table.QuoteCount = static_cast<int>(symbols.size());
        table.RowsStored = static_cast<int>(symbols.size());
        form_->QT1->SetRowCount(static_cast<int>(symbols.size()));
        form_->DisplayQR.Clear();
        for (size_t j = 0; j < symbols.size(); ++j) {
            std::snprintf(table.Symbols[j], quote::kSlotSize, "%s", symbols[j].c_str());
            table.SymbolLengths[j] = static_cast<int>(std::strlen(table.Symbols[j]));
            char row[quote::kQuoteRowSize];
            std::snprintf(row, sizeof row, "%-79s", symbols[j].c_str());
            std::memcpy(table.Rows[j].Text, row, sizeof row);
            table.Quotes[j] = testsupport::QuoteWithPercent(1.0f);
        }
        // The grid and the store show the table's rows.
        form_->DisplayQR.ShowLines(table.RowsStored);
        form_->QT1->RowsChanged(0, table.RowsStored - 1);
    }

    void Find(const std::string& text) {
        form_->Edit2->setText(QString::fromStdString(text));
        form_->Button2Click();
    }

    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<TFormQuote> form_;
    std::vector<MessageRequest> messages_;
    std::vector<std::string> opened_;
};

TEST_F(FindTest, FindsTheWholeSymbolWithoutRegardToCase) {
    Load({"AAPL", "IBM", "msft", "IBM", "^DJI"});
    struct Case {
        const char* search;
        int row;  // -1: not found
    };
    const Case cases[] = {
        {"ibm", 1},  {"IBM", 1},                 // a symbol listed twice: the first one
        {"MSFT", 2}, {"^dji", 4}, {"IBM ", -1},  // a trailing blank counts
        {"IB", -1},  {"", -1},    {"ABCDEFGHIJKLMNOPQRST", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        messages_.clear();
        form_->QT1->SetRow(0);
        Find(c.search);
        EXPECT_TRUE(form_->Button2->isEnabled());
        if (c.row < 0) {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0].caption, "Alter");
            EXPECT_EQ(messages_[0].text, kNotFound);
            EXPECT_EQ(form_->QT1->Row(), 0);
            continue;
        }
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(form_->QT1->Row(), c.row);
        EXPECT_EQ(form_->DisplayQR.SelectionStart(), 81 * c.row);
        EXPECT_EQ(form_->DisplayQR.SelectionLength(), 67);
        EXPECT_EQ(form_->Edit1->text(), form_->QT1->Cell(0, c.row)) << "ready for the chart";
        EXPECT_TRUE(form_->QT1->hasFocus());
    }
}

TEST_F(FindTest, SearchesOnlyTheRowsTheLastLoadStored) {
    Load({"IBM", "GE", "F"});
    Load({"IBM"});  // GE is left over in the table beyond the stored rows
    Find("GE");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kNotFound);

    Load({});
    messages_.clear();
    Find("IBM");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kNotFound);
}

TEST_F(FindTest, TheFoundRowIsPaintedWhileTheFindRuns) {
    Load({"AAPL", "IBM", "GE", "F", "T", "MSFT"});
    bool markedRowPainted = false;
    const QuoteGrid::DrawCell draw = form_->QT1->Draw();
    form_->QT1->SetDrawCell([&](QPainter& painter, int column, int row, const QRect& rect) {
        if (row == 5 && !form_->Button2->isEnabled()) {
            markedRowPainted = true;
        }
        draw(painter, column, row, rect);
    });
    Find("msft");
    EXPECT_TRUE(markedRowPainted);
    EXPECT_EQ(form_->QT1->Row(), 5);
}

TEST_F(FindTest, TheFindMarkStaysOnTheScreenAfterTheFind) {
    Load({"AAPL", "IBM", "GE", "F", "T", "MSFT"});
    testsupport::SpinEvents(50);
    form_->Button2->setFocus();
    form_->Edit2->setText("msft");
    form_->Button2->click();
    ASSERT_EQ(form_->QT1->Row(), 5);
    EXPECT_TRUE(form_->QT1->hasFocus());
    testsupport::SpinEvents(100);  // whatever the find left to paint is painted now

    QuoteGrid& grid = *form_->QT1;
    QWidget* window = form_.get();
    const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
    const QRect cell = grid.visualRect(grid.model()->index(5, 6));
    const QPoint inside =
        grid.viewport()->mapTo(window, QPoint(cell.right() - 1, cell.center().y()));
    EXPECT_EQ(screen.pixelColor(inside), QColor(255, 255, 0));
}

TEST_F(FindTest, DisablingTheFindButtonIsNoExitFromIt) {
    Load({"AAPL", "IBM", "GE", "F"});
    form_->QT1->SetRow(2);
    form_->Edit1->setText("typed");
    int rowAtMessage = -1;
    QString symbolAtMessage;
    platform::SetMessageHandler([&](const MessageRequest& request) {
        messages_.push_back(request);
        rowAtMessage = form_->QT1->Row();
        symbolAtMessage = form_->Edit1->text();
        return platform::MessageAnswer::Ok;
    });
    form_->Button2->setFocus();
    ASSERT_TRUE(form_->Button2->hasFocus());
    Find("XYZ");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kNotFound);
    EXPECT_EQ(rowAtMessage, 2) << "Button2Exit ran during the find";
    EXPECT_EQ(symbolAtMessage, "typed");
    EXPECT_TRUE(form_->Button2->hasFocus()) << "the focus is back on the button";

    // The user moving the focus off the button still runs Button2Exit.
    form_->Edit2->setFocus();
    EXPECT_EQ(form_->QT1->Row(), 0);
    EXPECT_EQ(form_->Edit1->text().toStdString(), "AAPL   ") << "the symbol cell, blanks included";
}

TEST_F(FindTest, SortShortCutsWinInEveryControlAndTheFocusStays) {
    Load({"MSFT", "^DJI", "ibm"});
    session_->QuoteTbl.Quotes[0] = testsupport::QuoteWithPercent(-1.0f);
    session_->QuoteTbl.Quotes[1] = testsupport::QuoteWithPercent(2.0f);
    session_->QuoteTbl.Quotes[2] = testsupport::QuoteWithPercent(0.5f);
    auto first = [this] { return form_->QT1->Cell(0, 0).trimmed().toStdString(); };
    auto sortBy = [&](QWidget* control, Qt::Key key, const std::string& expectedFirst) {
        QTest::keyClick(control, key, Qt::ControlModifier);
        return testsupport::WaitFor([&] { return first() == expectedFirst; }, 5000) &&
               testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; });
    };
    form_->Edit1->setText("IBM");
    form_->Adv->setText("2");
    std::vector<QWidget*> controls = {form_->Portfolio, form_->Edit2, form_->Edit1, form_->Adv,
                                      form_->Decl,      form_->NoChg, form_->QT1};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        EXPECT_TRUE(sortBy(control, Qt::Key_A, "^DJI")) << "Ctrl+A sorts alphabetically";
        EXPECT_TRUE(control->hasFocus()) << "the sort took the focus";
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            EXPECT_FALSE(box->hasSelectedText()) << "the box took Ctrl+A as select all";
        }
        EXPECT_TRUE(sortBy(control, Qt::Key_R, "MSFT")) << "Ctrl+R sorts by %change";
        EXPECT_TRUE(control->hasFocus());
    }

    // After a sort the arrow keys still move the grid's row.
    form_->QT1->setFocus();
    form_->QT1->SetRow(0);
    ASSERT_TRUE(sortBy(form_->QT1, Qt::Key_A, "^DJI"));
    QTest::keyClick(form_->QT1, Qt::Key_Down);
    EXPECT_EQ(form_->QT1->Row(), 1);

    // The editor on the "Portfolios" tab.
    form_->PgC1->setCurrentWidget(form_->Historical);
    form_->RichEdit2->setPlainText("AAPL\nIBM");
    form_->RichEdit2->setFocus();
    ASSERT_TRUE(form_->RichEdit2->hasFocus());
    EXPECT_TRUE(sortBy(form_->RichEdit2, Qt::Key_R, "MSFT"));
    EXPECT_TRUE(sortBy(form_->RichEdit2, Qt::Key_A, "^DJI"));
    EXPECT_FALSE(form_->RichEdit2->textCursor().hasSelection());
    EXPECT_TRUE(form_->RichEdit2->hasFocus());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FindTest, RefusesWhileADelayedLoadRuns) {
    Load({"AAPL", "IBM"});
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "button disabled" : "a load started");
        messages_.clear();
        form_->BtnQuote->setEnabled(variant != 0);
        if (variant != 0) {
            // The load disables the button as it begins, before its worker starts.
            form_->BtnQuoteClick();
            ASSERT_FALSE(form_->BtnQuote->isEnabled());
        }
        Find("IBM");
        form_->DelayedLoad.StopAndJoin();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].caption, "Find Symbol");
        EXPECT_EQ(messages_[0].text, kRefused);
        EXPECT_TRUE(form_->Button2->isEnabled());
        EXPECT_EQ(form_->QT1->Row(), 0);
    }
}

TEST_F(FindTest, EnterInTheSearchBoxFindsOtherKeysDoNot) {
    Load({"AAPL", "IBM"});
    form_->Edit2->setText("ibm");
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(form_->Edit2, &letter);
    EXPECT_EQ(form_->QT1->Row(), 0);

    form_->Edit2->setText("ibm");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(form_->Edit2, &enter);
    EXPECT_EQ(form_->QT1->Row(), 1);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FindTest, LeavingTheFindButtonMakesRowZeroCurrent) {
    Load({"AAPL", "IBM"});
    Find("IBM");
    ASSERT_EQ(form_->QT1->Row(), 1);
    form_->Button2Exit();
    EXPECT_EQ(form_->QT1->Row(), 0);
    EXPECT_EQ(form_->Edit1->text().toStdString(), "AAPL   ") << "the symbol cell, blanks included";
}

// The address itself is ChartPageAddress's (tested in quote/); here, that the button opens it.
TEST_F(FindTest, DisplayDetailsOpensTheChartAddressOfTheSymbol) {
    struct Case {
        const char* symbol;
        const char* address;  // nullptr: nothing opened
    };
    const Case cases[] = {
        {" ^DJI ", "http://localhost:8080/q/bc?s=%5EDJI&t=1y"},
        {"   ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("symbol '") + c.symbol + "'");
        opened_.clear();
        form_->Server = {"localhost", 8080};
        form_->Edit1->setText(QString::fromStdString(c.symbol));
        form_->Button3Click();
        if (c.address == nullptr) {
            EXPECT_TRUE(opened_.empty());
        } else {
            ASSERT_EQ(opened_.size(), 1u);
            EXPECT_EQ(opened_[0], c.address);
        }
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FindTest, AfterAFindDisplayDetailsOpensTheFoundSymbol) {
    form_->Server = {"localhost", 8080};
    Load({"AAPL", "IBM", "GE"});
    Find("ge");
    form_->Button3Click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], "http://localhost:8080/q/bc?s=GE&t=1y");
}

TEST_F(FindTest, SortMenuCommandsReorderTheLoadedQuotes) {
    Load({"MSFT", "^DJI", "ibm"});
    session_->QuoteTbl.Quotes[0] = testsupport::QuoteWithPercent(-1.0f);
    session_->QuoteTbl.Quotes[1] = testsupport::QuoteWithPercent(2.0f);
    session_->QuoteTbl.Quotes[2] = testsupport::QuoteWithPercent(0.5f);
    auto order = [this] {
        std::vector<std::string> symbols;
        for (int row = 0; row < form_->QT1->RowCount(); ++row) {
            symbols.push_back(form_->QT1->Cell(0, row).trimmed().toStdString());
        }
        return symbols;
    };
    const std::vector<std::string> alphabetical = {"^DJI", "ibm", "MSFT"};
    const std::vector<std::string> byChange = {"MSFT", "ibm", "^DJI"};

    form_->Alphabetically1->trigger();
    EXPECT_TRUE(testsupport::WaitFor([&] { return order() == alphabetical; }));
    form_->byChange1->trigger();
    EXPECT_TRUE(testsupport::WaitFor([&] { return order() == byChange; }));
    EXPECT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
