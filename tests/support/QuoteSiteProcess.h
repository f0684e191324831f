#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

#include <memory>

namespace testsupport {

inline constexpr char kDefaultClock[] = "2026-12-15T14:30:00-05:00";
inline constexpr quint32 kDefaultSeed = 1;
// Port of a site already running on 127.0.0.1 with the default clock and seed; when set, a
// QuoteSiteProcess with those defaults uses it instead of starting a child process.
inline constexpr char kSharedSitePortVariable[] = "TICKLANE_TEST_QUOTESITE_PORT";

// Runs the real quote site as a child process on a free loopback port for one test.
class QuoteSiteProcess {
  public:
    // Starts TICKLANE_QUOTESITE_BIN --listen 127.0.0.1:0 --seed <seed> --clock <clock> [extra],
    // reads the printed listening address, and waits until it accepts connections. Unless extra
    // names --history-db, the site keeps no day's path (--no-history).
    // An empty clock leaves the real clock running.
    explicit QuoteSiteProcess(const QString& clock = QString::fromLatin1(kDefaultClock),
                              quint32 seed = kDefaultSeed, const QStringList& extraArgs = {});
    ~QuoteSiteProcess();  // SIGTERM, then wait for exit
    QuoteSiteProcess(const QuoteSiteProcess&) = delete;
    QuoteSiteProcess& operator=(const QuoteSiteProcess&) = delete;

    bool started() const;
    quint16 port() const;
    QString hostPort() const;  // "127.0.0.1:<port>"
    qint64 pid() const;

    // Sends the signal (SIGTERM unless told) and waits for the process to end; returns its exit
    // status, or -1 when it did not end normally (crashed, killed, or never started).
    int stop(int signalNumber = SIGTERM);
    // What the site wrote to standard error so far (its request log).
    QString standardError() const;
    // Why the start failed, for test messages.
    QString failure() const { return failure_; }

  private:
    std::unique_ptr<QProcess> process_;
    QTemporaryDir logDir_;
    quint16 port_ = 0;
    bool launched_ = false;
    bool started_ = false;
    bool stopped_ = false;
    int exitStatus_ = -1;
    QString failure_;
};

}  // namespace testsupport
