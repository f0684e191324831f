// Text from outside (an upstream's reason phrase above all) reaches a page, /readyz and the log
// only cleaned: no escape sequence, markup or stray byte.
#include "quotesite/OutsideText.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sitetest;

TEST(OutsideText, KeepsPrintableAsciiAndNoMarkup) {
    struct Case {
        QByteArray text;
        qsizetype maxChars;
        const char* clean;
    } cases[] = {
        {"Service Unavailable", 80, "Service Unavailable"},
        {"\x1b[2J\x1b[31mdown\x1b[0m", 80, "[2J [31mdown [0m"},
        {"<script>alert(1)</script>", 80, "?script>alert(1)?/script>"},
        {"add it in Options > Quote Source", 80, "add it in Options > Quote Source"},
        {"bad \xff\xfe\xfd bytes \xc3\xa9", 80, "bad ? bytes ?"},
        {"line\r\nbreak\tand\x7f  blanks  ", 80, "line break and blanks"},
        {"  what?  ", 80, "what?"},
        {QByteArray(100, 'x'), 10, "xxxxxxx..."},
        {"", 10, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quotesite::CleanOutsideText(c.text, c.maxChars), QByteArray(c.clean))
            << c.text.toStdString();
    }
}

// An upstream whose reason phrase is made to harm: an escape sequence that clears a terminal,
// markup (which no longer opens: its "<" is gone), bytes that are no text, a line break in what
// was one line.
TEST(OutsideText, AHostileReasonPhraseReachesPagesReadinessAndLogCleaned) {
    const std::string reason = "\x1b[2J<b>gone</b> \xff\xfe\x01 away";
    testsupport::RawServer upstream(testsupport::RawReply{
        "HTTP/1.1 503 " + reason + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndown"});
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "stooq", "--upstream",
         QStringLiteral("http://127.0.0.1:%1").arg(upstream.port())});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const QByteArray page =
        ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=IBM&d=v1")).bytes).body;
    const QByteArray statement = page.left(page.indexOf("-->"));
    EXPECT_TRUE(statement.contains(
        QByteArray("HTTP 503 [2J?b>gone?/b> ? away").toPercentEncoding(QByteArray(), "-")))
        << statement.toStdString();
    const HttpReply ready = ParseReply(Exchange(site.port(), ReaderRequest("/readyz")).bytes);
    EXPECT_EQ(ready.status, 503);
    EXPECT_TRUE(ready.body.contains("HTTP 503 [2J?b>gone?/b> ? away")) << ready.body.toStdString();
    for (const char bad : {'\x1b', '<', '\xff', '\x01'}) {
        EXPECT_FALSE(ready.body.contains(bad)) << int(bad);
    }
    ASSERT_EQ(site.stop(), 0);
    const QByteArray log = site.standardError().toUtf8();
    EXPECT_TRUE(log.contains("HTTP 503 [2J?b>gone?/b> ? away")) << log.toStdString();
    EXPECT_FALSE(log.contains('\x1b'));
    EXPECT_FALSE(log.contains("<b>"));
}

// A site that cannot listen says why, in the system's words.
TEST(OutsideText, ASiteThatCannotListenSaysWhy) {
    testsupport::QuoteSiteProcess first;
    ASSERT_TRUE(first.started()) << first.failure().toStdString();
    QProcess second;
    second.start(QStringLiteral(TICKLANE_QUOTESITE_BIN),
                 {"--listen", first.hostPort(), "--clock", testsupport::kDefaultClock});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(
        said.contains("cannot listen on " + first.hostPort() + ": bind: Address already in use"))
        << said.toStdString();
}

}  // namespace
