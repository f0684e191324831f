#include "app/PrivateQuoteSite.h"

#include "platform/KeysFolder.h"
#include "quote/SourceChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <sys/prctl.h>

#include <csignal>

namespace app {
namespace {

constexpr int kStartWaitMs = 10000;
constexpr int kStopWaitMs = 3000;
constexpr const char* kListenAddress = "127.0.0.1:0";
constexpr char kQuoteSiteNotePrefix[] = "quotesite: ";
constexpr qint64 kMaxStartLogBytes = 64 * 1024;
constexpr qsizetype kMaxStartNoteChars = 400;

using ServerResult = platform::Result<quote::QuoteServer>;

ServerResult Failed(const QString& reason) {
    return ServerResult::Fail(reason.toStdString());
}

// The last line the site wrote to its log, without its "quotesite: ", cut to a line's length.
QString LastNote(QFile& log) {
    log.seek(0);
    const QList<QByteArray> lines = log.read(kMaxStartLogBytes).trimmed().split('\n');
    QString note = QString::fromUtf8(lines.last().trimmed());
    if (note.startsWith(QLatin1String(kQuoteSiteNotePrefix))) {
        note.remove(0, QLatin1String(kQuoteSiteNotePrefix).size());
    }
    return note.left(kMaxStartNoteChars);
}

}  // namespace

PrivateQuoteSite::~PrivateQuoteSite() {
    Stop();
}

ServerResult PrivateQuoteSite::Switch(const QString& programFolder, const std::string& choice,
                                      const quote::SourceKeys& keys) {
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
    return Start(programFolder, QString::fromStdString(quote::PrivateSiteSource(*chosen)), keys);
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

platform::Status PrivateQuoteSite::CanStart(const QString& programFolder) {
    const QString program = QDir(programFolder).filePath(QString::fromLatin1(kQuoteSiteProgram));
    if (!QFileInfo(program).isExecutable()) {
        return platform::Status::Fail(QStringLiteral("no %1 beside the program (%2)")
                                          .arg(kQuoteSiteProgram, program)
                                          .toStdString());
    }
    return platform::Succeeded();
}

ServerResult PrivateQuoteSite::Start(const QString& programFolder, const QString& source,
                                     const quote::SourceKeys& keys) {
    const QString program = QDir(programFolder).filePath(QString::fromLatin1(kQuoteSiteProgram));
    if (const platform::Status startable = CanStart(programFolder); !startable) {
        return ServerResult::Fail(startable.error());
    }
    QStringList arguments{QStringLiteral("--listen"), QString::fromLatin1(kListenAddress),
                          QStringLiteral("--source"), source};
    // The site reads every key at start; the folder goes on every way out of here.
    platform::KeysFolder keysFolder;
    if (!keys.empty() && quote::SourceUsesKeys(source.toStdString())) {
        platform::Result<platform::KeysFolder> made = platform::KeysFolder::Make(keys);
        if (!made) {
            return ServerResult::Fail("cannot hand the keys to the quote site: " + made.error());
        }
        keysFolder = std::move(made.value());
        arguments << QStringLiteral("--keys-dir") << QString::fromStdString(keysFolder.path());
    }
    // Its log would mix with Ticklane's own messages. What it says before it listens is kept
    // in a file of its own, to name why it did not start (a source description it cannot read,
    // with its file and line); the file goes once the start is over, whatever the site writes
    // to it later, and its request lines go nowhere.
    QTemporaryFile startLog;
    process_.setStandardErrorFile(startLog.open() ? startLog.fileName() : QProcess::nullDevice());
    arguments << QStringLiteral("--access-log") << QProcess::nullDevice();
    // Its keys are the ones handed over here, never a service manager's of Ticklane's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(quote::kServiceKeysVariable));
    process_.setProcessEnvironment(environment);
    // The site never outlives Ticklane, even one that is killed.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(program, arguments);
    if (!process_.waitForStarted(kStartWaitMs)) {
        return Failed(QStringLiteral("cannot start %1: %2").arg(program, process_.errorString()));
    }
    // It says "listening on HOST:PORT" once it listens.
    static const QRegularExpression listening(QStringLiteral("^listening on (\\S+)\\s*$"));
    while (process_.state() == QProcess::Running) {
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
                // Keys left on disk would outlive their use: a site whose keys stay is no site.
                if (const platform::Status removed = keysFolder.Remove(); !removed) {
                    Stop();
                    return ServerResult::Fail(removed.error());
                }
                return ServerResult::Ok(*server);
            }
        }
    }
    const QString said = LastNote(startLog);
    return Failed(said.isEmpty() ? QStringLiteral("%1 did not say where it listens").arg(program)
                                 : QStringLiteral("%1 did not start: %2").arg(program, said));
}

}  // namespace app
