// Desktop notifications: the replaceable sender, and the D-Bus call received by a small
// notification service on a private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <string>
#include <vector>

#include "platform/DesktopNotifier.h"
#include "support/TestSupport.h"

// What a notification server is asked; the interface name is that of the freedesktop service.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Call {
        QString appName;
        QString summary;
        QString body;
        int timeout;
    };
    std::vector<Call> calls;

  public slots:
    // The parameter types form the D-Bus signature that an incoming call is matched against, so
    // the unused ones must stay, in this order.
    uint Notify(const QString& appName, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int timeout) {
        calls.push_back({appName, summary, body, timeout});
        // The reply is the notification's id; counting after the push makes the first one 1, since
        // 0 is not a valid id.
        return static_cast<uint>(calls.size());
    }
};

namespace {

TEST(DesktopNotifier, ReplacedSenderGetsTheNotification) {
    std::vector<platform::Notification> sent;
    // This sender holds a reference to sent and so must not stay in place after the test.
    platform::SetNotificationSender([&sent](const platform::Notification& n) {
        sent.push_back(n);
        return true;
    });
    EXPECT_TRUE(platform::Notify({"Ticklane price alert", "IBM above 200: price 210.00"}));
    // The sender's result must come back through Notify, here as a failure.
    platform::SetNotificationSender([](const platform::Notification&) { return false; });
    EXPECT_FALSE(platform::Notify({"x", "y"}));
    // Takes the failing sender out again, so that it does not affect later tests.
    platform::SetNotificationSender({});
    // One entry shows that the second notification no longer reached the first sender.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "IBM above 200: price 210.00");
}

// A private session bus for one test: dbus-daemon started here and stopped at the end.
class PrivateBus {
  public:
    // False means that no usable bus came up, and the test is then skipped. On success the daemon
    // runs until this object is destroyed.
    bool Start() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            return false;
        }
        // With --nofork the daemon stays the direct child of this process, so that terminate in
        // the destructor reaches it.
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        if (!process_.waitForStarted(10000)) {
            return false;
        }
        testsupport::WaitFor([this] { return process_.canReadLine(); }, 10000);
        // If no line came in time this reads an empty text, which the return below turns into
        // false.
        address_ = QString::fromLatin1(process_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateBus() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& address() const { return address_; }

  private:
    QProcess process_;
    QString address_;
};

TEST(DesktopNotifier, SendsNotifyToTheServiceOnTheBus) {
    PrivateBus bus;
    if (!bus.Start()) {
        GTEST_SKIP() << "dbus-daemon is not installed here (Debian package dbus); "
                        "the D-Bus notification call is not tested";
    }
    // Client and server get a named connection each, so the call really travels over the bus.
    const QDBusConnection client =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("ticklane-client"));
    ASSERT_TRUE(client.isConnected());

    // No service yet: the caller is told, so it can fall back.
    EXPECT_FALSE(platform::SendOverDBus(client, {"s", "b"}));

    QDBusConnection server =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("notification-server"));
    NotificationService service;
    // The object is registered before the name, so that it is in place once callers can find the
    // service.
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    EXPECT_TRUE(platform::SendOverDBus(
        client, {"Ticklane price alert", "IBM above 200: price 210.00 (+5.00%)"}));
    // The slot runs on this thread when its events are handled, so the test waits for the call
    // instead of expecting it at once.
    ASSERT_TRUE(testsupport::WaitFor([&] { return !service.calls.empty(); }, 10000));
    EXPECT_EQ(service.calls[0].appName, "Ticklane");
    EXPECT_EQ(service.calls[0].summary, "Ticklane price alert");
    EXPECT_EQ(service.calls[0].body, "IBM above 200: price 210.00 (+5.00%)");
    // In the notification protocol -1 leaves the display time to the server.
    EXPECT_EQ(service.calls[0].timeout, -1);

    // Qt keeps named connections until they are disconnected, so both are dropped before the bus
    // stops at the end of the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("ticklane-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
}

}  // namespace

#include "desktop_notifier_test.moc"
