#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kMethod = "Notify";
constexpr const char* kAppName = "Ticklane";
constexpr const char* kAppIcon = "ticklane";
constexpr int kServerDecidesTimeout = -1;

std::mutex senderMutex;
NotificationSender& Sender() {
    static NotificationSender sender;
    return sender;
}

bool SendOverSessionBus(const Notification& notification) {
    return SendOverDBus(QDBusConnection::sessionBus(), notification);
}

}  // namespace

void SetNotificationSender(NotificationSender sender) {
    std::lock_guard<std::mutex> lock(senderMutex);
    Sender() = std::move(sender);
}

bool Notify(const Notification& notification) {
    NotificationSender sender;
    {
        std::lock_guard<std::mutex> lock(senderMutex);
        sender = Sender();
    }
    return sender ? sender(notification) : SendOverSessionBus(notification);
}

bool SendOverDBus(const QDBusConnection& bus, const Notification& notification) {
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QString service = QString::fromLatin1(kService);
    QDBusConnectionInterface* daemon = bus.interface();
    const QDBusReply<bool> registered = daemon->isServiceRegistered(service);
    const bool running = registered.isValid() && registered.value();
    if (!running) {
        const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
        if (!activatable.isValid() || !activatable.value().contains(service)) {
            return false;
        }
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface),
                                                       QString::fromLatin1(kMethod));
    const uint replacesNone = 0;
    call << QString::fromLatin1(kAppName) << replacesNone << QString::fromLatin1(kAppIcon)
         << QString::fromStdString(notification.summary)
         << QString::fromStdString(notification.body) << QStringList() << QVariantMap()
         << kServerDecidesTimeout;
    // Sent without waiting for the answer; activation, if needed, is the bus's work.
    return bus.send(call);
}

}  // namespace platform
