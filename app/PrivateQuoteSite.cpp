/*
 * Runs the quotesite program as a child process and learns from its standard output which address
 * it serves. The one QProcess is the whole state: Start launches into it, Stop ends what runs in
 * it, and Switch calls Stop before it returns a gateway's address or goes on to Start. Start does
 * not end a site that is already running, so that has to be stopped first.
 */
#include "app/PrivateQuoteSite.h"

#include "quote/SourceChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/prctl.h>

#include <csignal>

namespace app {
namespace {

// Applies to each wait on its own, the launch and then each wait for output, so a whole start can
// take longer than 10 seconds.
constexpr int kStartWaitMs = 10000;
// Used up to twice in Stop, which can therefore block for about 6 seconds.
constexpr int kStopWaitMs = 3000;
constexpr const char* kListenAddress = "127.0.0.1:0";

using ServerResult = platform::Result<quote::QuoteServer>;

ServerResult Failed(const QString& reason) {
    return ServerResult::Fail(reason.toStdString());
}

}  // namespace

PrivateQuoteSite::~PrivateQuoteSite() {
    Stop();
}

ServerResult PrivateQuoteSite::Switch(const QString& programFolder, const std::string& choice) {
    // Parsed before Stop, so a choice that cannot be read leaves the running site as it was.
    const std::optional<quote::SourceChoice> chosen = quote::ParseSourceChoice(choice);
    if (!chosen) {
        return ServerResult::Fail("not a quote source: " + choice);
    }
    Stop();
    if (chosen->kind == quote::SourceChoice::Kind::Office) {
        if (std::optional<quote::QuoteServer> office = quote::ParseQuoteServer(chosen->value)) {
            return ServerResult::Ok(*office);
        }
        return ServerResult::Fail("not a gateway address: " + chosen->value);
    }
    return Start(programFolder, QString::fromStdString(quote::PrivateSiteSource(*chosen)));
}

void PrivateQuoteSite::Stop() {
    // Makes a repeated Stop harmless, such as the destructor's after an earlier call.
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();  // the site ends its event loop on SIGTERM
    if (!process_.waitForFinished(kStopWaitMs)) {
        process_.kill();
        process_.waitForFinished(kStopWaitMs);
    }
}

ServerResult PrivateQuoteSite::Start(const QString& programFolder, const QString& source) {
    const QString program = QDir(programFolder).filePath(QString::fromLatin1(kQuoteSiteProgram));
    if (!QFileInfo(program).isExecutable()) {
        return Failed(
            QStringLiteral("no %1 beside the program (%2)").arg(kQuoteSiteProgram, program));
    }
    // Its request log would mix with Ticklane's own messages.
    process_.setStandardErrorFile(QProcess::nullDevice());
    // The site never outlives Ticklane, even one that is killed.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(program, {QStringLiteral("--listen"), QString::fromLatin1(kListenAddress),
                             QStringLiteral("--source"), source});
    // Success means only that the program was launched, not that it listens yet.
    if (!process_.waitForStarted(kStartWaitMs)) {
        return Failed(QStringLiteral("cannot start %1: %2").arg(program, process_.errorString()));
    }
    // It says "listening on HOST:PORT" once it listens.
    static const QRegularExpression listening(QStringLiteral("^listening on (\\S+)\\s*$"));
    while (process_.state() == QProcess::Running) {
        // Buffered lines are tried first because waitForReadyRead waits for new data. Half a line
        // wakes the wait too, and the loop then waits again for the rest.
        if (!process_.canReadLine() && !process_.waitForReadyRead(kStartWaitMs)) {
            break;
        }
        while (process_.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process_.readLine());
            const QRegularExpressionMatch match = listening.match(line);
            if (!match.hasMatch()) {
                continue;
            }
            if (auto server = quote::ParseQuoteServer(match.captured(1).toStdString())) {
                return ServerResult::Ok(*server);
            }
        }
    }
    // Reached when the site exits or stays silent too long. In the second case it may still be
    // running, and process_ keeps hold of it until the next Stop.
    return Failed(QStringLiteral("%1 did not say where it listens").arg(program));
}

}  // namespace app
