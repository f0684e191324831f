// The window says where its prices come from after every load: the title, a field at the right
// of the tab's status bar (the load's own status text stays on the left) and the About box.
#include <QLabel>
#include <QStatusBar>

#include "platform/WorkerThread.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/RefusingChain.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AboutDisplay.h"
#include "ui/ElidedLabel.h"

namespace {

class SourceField : public testsupport::WindowInHomeFolder {
  protected:
    void LoadDelayed(const QString& site, const std::string& portfolio) {
        home_.write("input.txt", portfolio);
        form_->Server = *quote::ParseQuoteServer(site.toStdString());
        form_->BtnQuoteClick();
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
        testsupport::SpinEvents(5);
    }
    void LoadRealTime(const QString& site, const std::string& portfolio) {
        home_.write("input.txt", portfolio);
        form_->Server = *quote::ParseQuoteServer(site.toStdString());
        form_->BtnQuote1Click();
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->RtLoad.Running(); }));
        testsupport::SpinEvents(5);
    }
    // The field sits right of the status text, inside its bar, and never hides it.
    void ExpectFieldBeside(QStatusBar* bar, QLabel* field) {
        EXPECT_FALSE(field->isHidden());  // shown with its tab
        EXPECT_LE(field->geometry().right(), bar->width());
        EXPECT_GE(field->geometry().left(), bar->width() / 3);
    }
};

TEST_F(SourceField, SimulatedAndFilePricesAreNamedInTheTitleAndTheField) {
    testsupport::QuoteSiteProcess simulated;
    ASSERT_TRUE(simulated.started()) << simulated.failure().toStdString();
    LoadDelayed(simulated.hostPort(), "IBM\nZZZZ\n");
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Simulated market (not real prices)");
    EXPECT_EQ(form_->StatusBar1->currentMessage(), "Done getting quotes");
    EXPECT_TRUE(form_->SourceField1->toolTip().startsWith("Simulated market (not real prices), "))
        << form_->SourceField1->toolTip().toStdString();
    ExpectFieldBeside(form_->StatusBar1, form_->SourceField1);

    home_.write("prices.csv", "symbol,price,previous close\nIBM,182.34,181.10\n");
    testsupport::QuoteSiteProcess file(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "csv:" + QString::fromStdString(home_.file("prices.csv"))});
    ASSERT_TRUE(file.started()) << file.failure().toStdString();
    LoadRealTime(file.hostPort(), "IBM\n");
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Prices from prices.csv");
    EXPECT_TRUE(form_->SourceField2->toolTip().startsWith("Prices from prices.csv, "));
    EXPECT_FALSE(form_->SourceField2->toolTip().contains(" - ")) << "no trouble to tell";
    ExpectFieldBeside(form_->StatusBar2, form_->SourceField2);
    // The other tab keeps what its own last load said.
    EXPECT_TRUE(form_->SourceField1->toolTip().startsWith("Simulated market"));

    ui::TAboutForm about(form_.get());
    form_->AboutForm = &about;
    LoadDelayed(simulated.hostPort(), "IBM\n");
    EXPECT_TRUE(about.AboutFormText4->text().contains(": Simulated market (not real prices)."))
        << about.AboutFormText4->text().toStdString();
    form_->AboutForm = nullptr;
    // An about box first opened after the loads names the latest one's source too.
    form_->About1Click();
    ASSERT_NE(form_->AboutForm, nullptr);
    EXPECT_TRUE(
        form_->AboutForm->AboutFormText4->text().contains(": Simulated market (not real prices)."));
}

TEST_F(SourceField, ASiteThatCannotBeReachedOrDoesNotSayItsSourceIsToldApart) {
    testsupport::ClosedPort closed;
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    LoadDelayed(nowhere, "IBM\n");
    EXPECT_EQ(form_->StatusBar1->currentMessage(), "Connection lost...Reload quotes");
    EXPECT_EQ(form_->windowTitle(),
              QStringLiteral("Ticklane - Quote site %1 (unknown source)").arg(nowhere));
    EXPECT_TRUE(form_->SourceField1->toolTip().contains(
        QStringLiteral("No quote site answers at %1. To get quotes:").arg(nowhere)))
        << form_->SourceField1->toolTip().toStdString();

    // A foreign site: a page in the quote form, without a statement.
    testsupport::RawServer foreign(testsupport::RawReply{
        "HTTP/1.1 200 OK\n\n<table><tr><th>Symbol</th></tr><tr><td><a href=\"/q?s=IBM\">IBM</a>"
        "</td><td>4:00pm ET</td><td>1.00</td><td>0.01</td><td>+1.00%</td><td>5</td></tr></table>" +
        std::string(1500, '.')});
    const QString foreignSite = QStringLiteral("127.0.0.1:%1").arg(foreign.port());
    LoadDelayed(foreignSite, "IBM\n");
    EXPECT_EQ(form_->windowTitle(),
              QStringLiteral("Ticklane - Quote site %1 (unknown source)").arg(foreignSite));
}

// A load that finds no source at all says so once where it cannot be missed, in a box with the
// way out; later loads say it in the field alone.
TEST_F(SourceField, NoSourceAtAllIsSaidOnceInABoxWithTheWayOut) {
    testsupport::ClosedPort closed;
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    LoadDelayed(nowhere, "IBM\n");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Alter");
    EXPECT_NE(messages_[0].text.find("No quote site answers at " + nowhere.toStdString() +
                                     ". To get quotes:"),
              std::string::npos)
        << messages_[0].text;
    LoadRealTime(nowhere, "IBM\n");
    LoadDelayed(nowhere, "IBM\n");
    EXPECT_EQ(messages_.size(), 1u) << "said once";
    EXPECT_TRUE(form_->SourceField2->toolTip().contains("No quote site answers at"));
}

// What a load leaves out is said after "Done getting quotes"; the field beside it gives way, cut
// at its end, so that the status text is read whole at every window size.
TEST_F(SourceField, TheStatusTextIsNeverCutByTheField) {
    testsupport::QuoteSiteProcess simulated;
    ASSERT_TRUE(simulated.started()) << simulated.failure().toStdString();
    LoadDelayed(simulated.hostPort(), "IBM\n\nMSFT\nKO\n  F\n");
    const QString message = form_->StatusBar1->currentMessage();
    ASSERT_EQ(message,
              "Done getting quotes (line 2 is empty and ends the list: 3 lines after it are not "
              "read)");
    for (QAction* size : {form_->Reduced1, form_->Enlarged1, form_->Normal}) {
        size->trigger();
        testsupport::SpinEvents(20);
        SCOPED_TRACE(size->objectName().toStdString());
        // The bar draws its message from 6 pixels in to 2 pixels short of the field.
        const int room = form_->SourceField1->geometry().left() - 2 - 6;
        EXPECT_GE(room, form_->StatusBar1->fontMetrics().horizontalAdvance(message));
        EXPECT_TRUE(form_->SourceField1->toolTip().startsWith("Simulated market"));
    }
    // A load that leaves nothing out gives the field its room back.
    LoadDelayed(simulated.hostPort(), "IBM\n");
    EXPECT_EQ(form_->SourceField1->ShownText(), form_->SourceField1->toolTip());
}

// The field cuts a long text at its end whatever its width becomes, never at its start.
TEST_F(SourceField, ALongSourceTextIsCutAtItsEndAtEveryWindowSize) {
    testsupport::ClosedPort closed;
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    LoadRealTime(nowhere, "IBM\n");
    form_->PgC1->setCurrentWidget(form_->RealTime);
    ui::ElidedLabel* field = form_->SourceField2;
    const QString whole = field->toolTip();
    for (QAction* size : {form_->Enlarged1, form_->Reduced1, form_->Normal}) {
        size->trigger();
        testsupport::SpinEvents(20);
        SCOPED_TRACE(size->objectName().toStdString());
        ExpectFieldBeside(form_->StatusBar2, field);
        const QString shown = field->ShownText();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
        EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->contentsRect().width());
    }
}

TEST_F(SourceField, ALiveSourceInTroubleSaysWhyAndHowManyQuotesItCouldNotGive) {
    // The first upstream answer is good (IBM); every later one fails.
    testsupport::RawServerOptions options;
    options.responder = [](int index, const std::string&) {
        const std::string body =
            index == 0 ? "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n"
                         "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,181.1,3456789\r\n"
                       : "down";
        return testsupport::RawReply{
            std::string(index == 0 ? "HTTP/1.1 200 OK" : "HTTP/1.1 503 Unavailable") +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
            body};
    };
    testsupport::RawServer upstream(options);
    testsupport::QuoteSiteProcess gateway(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "stooq", "--upstream",
         QStringLiteral("http://127.0.0.1:%1").arg(upstream.port()), "--refresh-seconds", "0"});
    ASSERT_TRUE(gateway.started()) << gateway.failure().toStdString();

    LoadDelayed(gateway.hostPort(), "IBM\n");
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Live prices: Stooq");
    EXPECT_FALSE(form_->SourceField1->toolTip().contains("has failed since"));

    LoadDelayed(gateway.hostPort(), "IBM\nKO\n");
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Live prices: Stooq");
    const QString field = form_->SourceField1->toolTip();
    EXPECT_TRUE(field.contains("Live prices: Stooq, ")) << field.toStdString();
    EXPECT_TRUE(field.contains(" - 127.0.0.1 has failed since ")) << field.toStdString();
    EXPECT_TRUE(field.contains("(1 unavailable, 1 from the cache)")) << field.toStdString();
    EXPECT_EQ(form_->StatusBar1->currentMessage(), "Done getting quotes");
    // KO is listed without figures, not "symbol not found".
    const std::string ko = session_->QuoteTbl.Rows[1].Text;
    EXPECT_EQ(ko.find("symbol not"), std::string::npos) << ko;
    EXPECT_NE(ko.find("N/A"), std::string::npos) << ko;
}

// Refusals read as the site states them, whole: the field shows their start, and its tooltip all
// of them, every source of the chain named.
TEST_F(SourceField, EveryRefusalOfTheChainIsShownWhole) {
    testsupport::RefusingChain chain;
    ASSERT_TRUE(chain.started()) << chain.failure().toStdString();
    const QString trouble = QString::fromStdString(chain.SettledTrouble("IBM,KO"));
    const std::vector<std::string> sources = chain.Sources();
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_GT(trouble.size(), 200) << "longer than a line: " << trouble.toStdString();
    for (const std::string& source : sources) {
        EXPECT_TRUE(trouble.contains(QString::fromStdString(source), Qt::CaseInsensitive))
            << source << " is not named in " << trouble.toStdString();
    }

    LoadDelayed(chain.hostPort(), "IBM\nKO\n");
    const QString tip = form_->SourceField1->toolTip();
    EXPECT_TRUE(tip.endsWith(trouble)) << tip.toStdString();
    const QString shown = form_->SourceField1->ShownText();  // cut at its present width
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(tip.startsWith(shown.chopped(1))) << shown.toStdString();
}

}  // namespace
