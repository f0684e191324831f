#include "quotesite/sources/SourceCheck.h"

#include "quotesite/Figures.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/QuoteSource.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <memory>

namespace quotesite {

namespace {

constexpr char kTab = '\t';
constexpr char kHeaderName[] = "SOURCE";
constexpr char kHeaderResult[] = "RESULT";
constexpr char kHeaderTime[] = "TIME";
constexpr char kHeaderDetail[] = "DETAIL";
constexpr int kColumnGap = 2;
// The table is read by whoever runs the site, who keeps keys elsewhere than the window's users.
constexpr char kWindowKeysPlace[] = "Options > Quote Source";
constexpr char kKeysFooter[] =
    "Keys: the window takes them in Options > Quote Source; the office service reads "
    "/etc/credstore/NAME (root's, mode 0600, one line), and quotesite --keys-dir DIR a file "
    "NAME in DIR.\n";

// The result as the table for people writes it.
QByteArray ResultWords(CheckResult result) {
    return QByteArray(to_string(result)).replace('_', ' ');
}

QByteArray TimeWords(qint64 ms) {
    return ms < 0 ? QByteArray() : QByteArray::number(ms) + " ms";
}

void AppendPadded(QByteArray& out, const QByteArray& text, qsizetype width) {
    out.append(text);
    out.append(QByteArray(std::max<qsizetype>(width - text.size(), 0) + kColumnGap, ' '));
}

// The check of a source without one of its own: its answer to a one-symbol page.
SourceCheck CheckOfBatch(const QByteArray& symbol, const QuoteBatch& batch) {
    SourceCheck check;
    if (batch.quotes.empty()) {
        check.detail = "no answer for " + symbol;
        return check;
    }
    const QuoteFigures& figures = batch.quotes.front();
    switch (figures.state) {
        case QuoteState::Trades:
        case QuoteState::NoTradeToday:
        case QuoteState::Delisted:
            check.result = CheckResult::Answered;
            check.detail = AnsweredDetail(figures);
            break;
        case QuoteState::NotKnown:
            check.result = CheckResult::NotKnown;
            check.detail = "does not know " + symbol;
            break;
        case QuoteState::Unavailable:
            check.result = CheckResult::Failed;
            check.detail = batch.source.trouble.isEmpty() ? "could not answer for " + symbol
                                                          : batch.source.trouble;
            break;
    }
    return check;
}

}  // namespace

void QuoteSource::check(const QByteArray& symbol, CheckDone done) {
    quotes(QuotePageKind::RealTime, {symbol},
           [symbol, done = std::move(done)](const QuoteBatch& batch) {
               done(CheckOfBatch(symbol, batch));
           });
}

QByteArray AnsweredDetail(const QuoteFigures& figures) {
    QByteArray text = figures.symbol;
    if (figures.state == QuoteState::Delisted) {
        return text + " is no longer quoted";
    }
    if (figures.state == QuoteState::NoTradeToday) {
        text.append(" has no trade today");
        if (figures.previousCloseCents) {
            text.append("; previous close ");
            AppendCents(text, *figures.previousCloseCents);
        }
        return text;
    }
    text.append(' ');
    AppendCents(text, figures.lastCents);
    if (figures.tradeTime.isValid()) {
        const QDateTime local = figures.tradeTime.toTimeZone(NewYorkZone());
        text.append(" at ");
        text.append(QByteArray::number(local.date().month()) + '/' +
                    QByteArray::number(local.date().day()));
        if (figures.timeKnown) {
            text.append(' ');
            AppendClockTime(text, local.time().msecsSinceStartOfDay() / 60000);
            text.append(" ET");
        }
    }
    return text;
}

QByteArray CleanDetail(const QByteArray& text) {
    // Invalid bytes and control characters of any kind become blanks, which are then squeezed.
    QString clean = QString::fromUtf8(text);
    for (QChar& c : clean) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            c == QChar::ReplacementCharacter) {
            c = QLatin1Char(' ');
        }
    }
    return clean.simplified().left(kMaxCheckDetailChars).toUtf8();
}

void RunSourceChecks(const std::vector<CheckMember>& members, const QByteArray& symbol,
                     std::function<void(std::vector<SourceCheck>)> done) {
    struct Round {
        std::vector<SourceCheck> checks;
        size_t outstanding = 0;
        std::function<void(std::vector<SourceCheck>)> done;
    };
    auto round = std::make_shared<Round>();
    round->checks.resize(members.size());
    round->done = std::move(done);
    round->outstanding = members.size();
    auto settle = [round] {
        if (--round->outstanding == 0) {
            round->done(std::move(round->checks));
        }
    };
    if (members.empty()) {
        round->done({});
        return;
    }
    for (size_t i = 0; i < members.size(); ++i) {
        SourceCheck& line = round->checks[i];
        line.name = members[i].name;
        if (members[i].source == nullptr) {
            line.result = CheckResult::NotAsked;
            line.detail = CleanDetail(members[i].notAsked);
            settle();
            continue;
        }
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        members[i].source->check(symbol, [round, i, clock, settle](const SourceCheck& check) {
            SourceCheck& entry = round->checks[i];
            entry.result = check.result;
            entry.ms = clock->elapsed();
            entry.detail = CleanDetail(check.detail);
            settle();
        });
    }
}

QByteArray CheckTable(const std::vector<SourceCheck>& checks, bool tsv) {
    QByteArray out;
    if (tsv) {
        for (const SourceCheck& check : checks) {
            out.append(check.name).append(kTab).append(to_string(check.result)).append(kTab);
            if (check.ms >= 0) {
                out.append(QByteArray::number(check.ms));
            }
            out.append(kTab).append(CleanDetail(check.detail)).append('\n');
        }
        return out;
    }
    qsizetype nameWidth = static_cast<qsizetype>(sizeof kHeaderName) - 1;
    qsizetype resultWidth = static_cast<qsizetype>(sizeof kHeaderResult) - 1;
    qsizetype timeWidth = static_cast<qsizetype>(sizeof kHeaderTime) - 1;
    for (const SourceCheck& check : checks) {
        nameWidth = std::max(nameWidth, check.name.size());
        resultWidth = std::max(resultWidth, ResultWords(check.result).size());
        timeWidth = std::max(timeWidth, TimeWords(check.ms).size());
    }
    auto appendLine = [&](const QByteArray& name, const QByteArray& result, const QByteArray& time,
                          const QByteArray& detail) {
        QByteArray line;
        AppendPadded(line, name, nameWidth);
        AppendPadded(line, result, resultWidth);
        AppendPadded(line, time, timeWidth);
        line.append(detail);
        while (line.endsWith(' ')) {
            line.chop(1);
        }
        out.append(line).append('\n');
    };
    appendLine(kHeaderName, kHeaderResult, kHeaderTime, kHeaderDetail);
    bool asksForKeys = false;
    for (const SourceCheck& check : checks) {
        appendLine(check.name, ResultWords(check.result), TimeWords(check.ms),
                   CleanDetail(check.detail));
        asksForKeys = asksForKeys || check.detail.contains(kWindowKeysPlace);
    }
    if (asksForKeys) {
        out.append(kKeysFooter);
    }
    return out;
}

bool AnySourceAnswered(const std::vector<SourceCheck>& checks) {
    return std::any_of(checks.begin(), checks.end(), [](const SourceCheck& check) {
        return check.result == CheckResult::Answered;
    });
}

}  // namespace quotesite
