#include "support/SecretServiceBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <utility>

namespace testsupport {
namespace {

constexpr int kStartWaitMs = 15000;
constexpr const char* kSecretsName = "org.freedesktop.secrets";
constexpr const char* kKeyringPassword = "ticklane-test-keyring";

// A session bus that starts no service of its own: without gnome-keyring running there is no
// secret store on it at all, whatever the machine has installed.
QByteArray BusConfig(const std::string& folder) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=" +
           QByteArray::fromStdString(folder) +
           "</listen>\n  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n    <allow send_destination=\"*\" "
           "eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
}

}  // namespace

SecretServiceBus::SecretServiceBus(Store store) {
    hadAddress_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    oldAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // libsecret keeps its first session-bus connection for the life of the process, so a second
    // bus would leave it talking to a bus that is gone.
    static bool busMade = false;
    if (std::exchange(busMade, true)) {
        failure_ = QStringLiteral(
            "one private bus a test process: run this test alone (ctest "
            "runs every test in a process of its own)");
        return;
    }
    if (!StartBus()) {
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
    if (store == Store::Keyring) {
        StartKeyring();
    }
}

SecretServiceBus::~SecretServiceBus() {
    Freeze(false);
    for (QProcess* process : {&keyring_, &bus_}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    if (hadAddress_) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_);
    } else {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

bool SecretServiceBus::StartBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon is not installed (Debian package dbus)");
        return false;
    }
    home_.write("bus.conf", BusConfig(home_.path()).toStdString());
    bus_.start(daemon,
               {QStringLiteral("--config-file=") + QString::fromStdString(home_.file("bus.conf")),
                QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!bus_.waitForStarted(kStartWaitMs) ||
        !WaitFor([this] { return bus_.canReadLine(); }, kStartWaitMs)) {
        failure_ = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    address_ = QString::fromLatin1(bus_.readLine()).trimmed();
    if (address_.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon gave no address");
    }
    return !address_.isEmpty();
}

bool SecretServiceBus::StartKeyring() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty()) {
        failure_ = QStringLiteral(
            "gnome-keyring-daemon is not installed (Debian package "
            "gnome-keyring)");
        return false;
    }
    // Its keyring files and control socket stay in the test's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home_.path()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home_.file("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(home_.path()));
    keyring_.setProcessEnvironment(environment);
    keyring_.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted(kStartWaitMs)) {
        failure_ = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    // The password of the new login keyring, on standard input.
    keyring_.write(kKeyringPassword);
    keyring_.closeWriteChannel();
    const QDBusConnection probe =
        QDBusConnection::connectToBus(address_, QStringLiteral("secret-service-probe"));
    const bool up = WaitFor(
        [&] {
            return keyring_.state() == QProcess::Running && probe.interface() != nullptr &&
                   probe.interface()->isServiceRegistered(QString::fromLatin1(kSecretsName));
        },
        kStartWaitMs);
    QDBusConnection::disconnectFromBus(QStringLiteral("secret-service-probe"));
    if (!up) {
        failure_ = QStringLiteral("gnome-keyring-daemon did not take the Secret Service's name: ") +
                   QString::fromLocal8Bit(keyring_.readAllStandardError());
    }
    return up;
}

std::string SecretServiceBus::Lookup(const std::string& name, const QString& service) const {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    if (tool.isEmpty()) {
        return {};
    }
    QProcess lookup;
    lookup.start(tool, {QStringLiteral("lookup"), QStringLiteral("server"), service,
                        QStringLiteral("user"), QString::fromStdString(name)});
    if (!lookup.waitForFinished(kStartWaitMs)) {
        lookup.kill();
        lookup.waitForFinished();
        return {};
    }
    return lookup.readAllStandardOutput().toStdString();
}

void SecretServiceBus::Freeze(bool frozen) {
    if (keyring_.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(keyring_.processId()), frozen ? SIGSTOP : SIGCONT);
    }
}

}  // namespace testsupport
