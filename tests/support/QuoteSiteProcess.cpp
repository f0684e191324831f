#include "support/QuoteSiteProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace testsupport {

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 10000;
constexpr int kConnectTimeoutMs = 2000;
constexpr char kListeningPrefix[] = "listening on 127.0.0.1:";

}  // namespace

QuoteSiteProcess::QuoteSiteProcess(const QString& clock, quint32 seed, const QStringList& extraArgs)
    : process_(std::make_unique<QProcess>()) {
    // The ThreadSanitizer run starts one site with the default clock and seed beforehand and
    // names its port here: with a child started through QProcess, that checker loses track of
    // this process's own thread hand-overs and reports races that are not there.
    const QByteArray shared = qgetenv(kSharedSitePortVariable);
    if (!shared.isEmpty() && clock == QString::fromLatin1(kDefaultClock) && seed == kDefaultSeed &&
        extraArgs.isEmpty()) {
        bool ok = false;
        const uint port = shared.toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            failure_ = QStringLiteral("bad %1: %2").arg(kSharedSitePortVariable, shared);
            return;
        }
        port_ = static_cast<quint16>(port);
        started_ = true;
        return;
    }
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--seed"), QString::number(seed)};
    if (!clock.isEmpty()) {
        args << QStringLiteral("--clock") << clock;
    }
    args << extraArgs;
    // A test's site keeps no day's path unless the test names where: it would land in the
    // data folder of whoever runs the tests.
    if (!extraArgs.contains(QStringLiteral("--history-db")) &&
        !extraArgs.contains(QStringLiteral("--no-history"))) {
        args << QStringLiteral("--no-history");
    }
    // The request log goes to a file: a pipe nobody reads would stall a busy site.
    process_->setStandardErrorFile(logDir_.filePath(QStringLiteral("quotesite.log")));
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral(TICKLANE_QUOTESITE_BIN), args);
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        failure_ = QStringLiteral("quotesite did not start: ") + process_->errorString();
        return;
    }
    launched_ = true;
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    while (!line.contains('\n') && timer.elapsed() < kStartTimeoutMs) {
        if (process_->state() != QProcess::Running) {
            break;
        }
        process_->waitForReadyRead(100);
        line.append(process_->readAllStandardOutput());
    }
    line = line.left(line.indexOf('\n')).trimmed();
    if (!line.startsWith(kListeningPrefix)) {
        failure_ = QStringLiteral("quotesite printed \"%1\"; log: %2")
                       .arg(QString::fromLatin1(line), standardError());
        return;
    }
    bool ok = false;
    const uint port = line.mid(static_cast<qsizetype>(sizeof kListeningPrefix) - 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        failure_ = QStringLiteral("bad port in \"%1\"").arg(QString::fromLatin1(line));
        return;
    }
    port_ = static_cast<quint16>(port);
    while (timer.elapsed() < kStartTimeoutMs) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
            probe.abort();
            started_ = true;
            return;
        }
        QThread::msleep(20);
    }
    failure_ = QStringLiteral("quotesite does not accept connections on port %1").arg(port_);
}

QuoteSiteProcess::~QuoteSiteProcess() {
    stop();
}

bool QuoteSiteProcess::started() const {
    return started_;
}

quint16 QuoteSiteProcess::port() const {
    return port_;
}

QString QuoteSiteProcess::hostPort() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

qint64 QuoteSiteProcess::pid() const {
    return launched_ ? process_->processId() : 0;
}

int QuoteSiteProcess::stop(int signalNumber) {
    if (stopped_) {
        return exitStatus_;
    }
    stopped_ = true;
    if (!launched_) {
        return exitStatus_;
    }
    if (process_->state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(process_->processId()), signalNumber);
    }
    if (!process_->waitForFinished(kStopTimeoutMs) && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kStopTimeoutMs);
        return exitStatus_;
    }
    if (process_->exitStatus() == QProcess::NormalExit) {
        exitStatus_ = process_->exitCode();
    }
    return exitStatus_;
}

QString QuoteSiteProcess::standardError() const {
    QFile log(logDir_.filePath(QStringLiteral("quotesite.log")));
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLatin1(log.readAll());
}

}  // namespace testsupport
