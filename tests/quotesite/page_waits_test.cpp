// Pages that wait for a source are bounded: past the bound a page is answered at once from what
// the source holds, so a flood of pages for a hanging source never piles up waits.
#include "quotesite/SiteConstants.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace sitetest;

qint64 Series(quint16 port, const QByteArray& name) {
    const QByteArray metrics = ParseReply(Exchange(port, ReaderRequest("/metrics")).bytes).body;
    for (const QByteArray& line : metrics.split('\n')) {
        if (line.startsWith(name + ' ')) {
            return line.mid(name.size() + 1).toLongLong();
        }
    }
    return -1;
}

TEST(PageWaits, PastTheBoundOfPagesWaitingAPageIsAnsweredAtOnce) {
    testsupport::RawServer hangs(testsupport::RawReply{"", 20000});
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "stooq", "--upstream", QStringLiteral("http://127.0.0.1:%1").arg(hangs.port()),
         "--max-connections-per-client", "1024"});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    std::vector<int> waiting;
    for (int i = 0; i < quotesite::kMaxWaitingPages; ++i) {
        waiting.push_back(ConnectLoopback(site.port()));
        ASSERT_GE(waiting.back(), 0);
        ASSERT_TRUE(SendAll(waiting.back(), ReaderRequest("/q/cq?s=IBM,MSFT&d=v1")));
    }
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            return Series(site.port(), "quotesite_pages_waiting") == quotesite::kMaxWaitingPages;
        },
        10000));
    // One more: at once, from what the source holds (nothing yet), nothing asked upstream.
    const int extra = ConnectLoopback(site.port());
    ASSERT_TRUE(SendAll(extra, ReaderRequest("/q/cq?s=IBM,MSFT&d=v1")));
    pollfd wait{extra, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 3000), 1) << "the page waited";
    const HttpReply reply = ParseReply(ReadToClose(extra).bytes);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.contains("unavailable=IBM,MSFT")) << reply.body.left(200).toStdString();
    EXPECT_EQ(Series(site.port(), "quotesite_pages_unwaited_total"), 1);
    // The waiting pages still come, together, from the one fetch they share.
    for (const int fd : waiting) {
        ::close(fd);
    }
    EXPECT_LE(hangs.connections(), 1);
    EXPECT_EQ(site.stop(), 0);
}

}  // namespace
