#include "support/RefusingChain.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

namespace testsupport {

RefusingChain::RefusingChain()
    : cboe_([](int, const std::string&) {
          return RawReply{HttpAnswer(429, "Too Many Requests", "slow down", "text/plain")};
      }),
      nasdaq_("nasdaq", "access-denied"),
      stooq_("stooq", "api-key-page"),
      tiingo_("tiingo", "invalid-token"),
      twelvedata_("twelvedata", "invalid-key") {
    if (::mkdir(keys_.file("keys").c_str(), 0700) != 0) {
        return;
    }
    for (const char* source : {"stooq", "tiingo", "twelvedata"}) {
        keys_.write(std::string("keys/") + source, std::string("a-key-") + source + "-refuses\n");
        if (::chmod(keys_.file(std::string("keys/") + source).c_str(), 0600) != 0) {
            return;
        }
    }
    site_ = std::make_unique<QuoteSiteProcess>(QString::fromLatin1(kDefaultClock), kDefaultSeed,
                                               SourceOptions());
}

QStringList RefusingChain::SourceOptions() const {
    return {QStringLiteral("--source"),   QStringLiteral("live"),
            QStringLiteral("--upstream"), cboe_.upstream("cboe"),
            QStringLiteral("--upstream"), nasdaq_.upstream("nasdaq"),
            QStringLiteral("--upstream"), stooq_.upstream("stooq"),
            QStringLiteral("--upstream"), tiingo_.upstream("tiingo"),
            QStringLiteral("--upstream"), twelvedata_.upstream("twelvedata"),
            QStringLiteral("--keys-dir"), QString::fromStdString(keys_.file("keys"))};
}

std::vector<std::string> RefusingChain::Sources() const {
    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    check.setProcessEnvironment(environment);
    check.start(QStringLiteral(TICKLANE_QUOTESITE_BIN),
                SourceOptions() << QStringLiteral("--check-sources") << QStringLiteral("IBM")
                                << QStringLiteral("--tsv"));
    std::vector<std::string> sources;
    if (!check.waitForFinished(60000)) {
        check.kill();
        check.waitForFinished();
        return sources;
    }
    for (const QByteArray& line : check.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) {
            sources.push_back(line.left(line.indexOf('\t')).toStdString());
        }
    }
    return sources;
}

}  // namespace testsupport
