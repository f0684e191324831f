#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "quote/SourceStatement.h"
#include "support/FaultSite.h"
#include "support/QuoteSiteProcess.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"

// quotesite's whole live chain with every source a stand-in that refuses programs as the real
// ones do: Cboe with 429 (too many requests; its 403 means a symbol it has no file for), Nasdaq
// with an "Access Denied" page, and the sources that need a key, each given one so that it joins
// the chain: Stooq with its page asking for an API key, Tiingo and Twelve Data saying the key is
// not valid. Every page it serves then states a trouble
// that names every source of the chain, longer than one line of the window.
namespace testsupport {

class RefusingChain {
  public:
    RefusingChain();
    bool started() const { return site_ && site_->started(); }
    QString failure() const { return site_ ? site_->failure() : QStringLiteral("no site"); }
    QString hostPort() const { return site_->hostPort(); }

    // Asks for the delayed page of the symbols until the sources rest (so that every later page
    // states the same trouble), and returns that trouble as Ticklane reads it. Inline: only the
    // test programs with the quote library use it.
    std::string SettledTrouble(const std::string& symbols) const {
        std::string trouble;
        // The first page finds the sources failing, the next ones resting.
        for (int page = 0; page < 3; ++page) {
            const std::string answer =
                FetchRaw(site_->port(), RequestFor("/q/cq?s=" + symbols + "&d=v1"));
            trouble =
                quote::ReadSourceStatement(answer.data(), static_cast<int>(answer.size())).trouble;
        }
        return trouble;
    }
    // The chain's sources in order, as the site's own --check-sources names them.
    std::vector<std::string> Sources() const;

  private:
    QStringList SourceOptions() const;

    TempDir keys_;
    SourceStandIn cboe_;
    SourceStandIn nasdaq_;
    SourceStandIn stooq_;
    SourceStandIn tiingo_;
    SourceStandIn twelvedata_;
    std::unique_ptr<QuoteSiteProcess> site_;
};

}  // namespace testsupport
