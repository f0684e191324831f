#pragma once

#include <functional>
#include <string>

class QDBusConnection;

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), behind a sender that tests replace.
namespace platform {

struct Notification {
    std::string summary;
    std::string body;
};

// Returns false when the notification could not be handed to a service.
using NotificationSender = std::function<bool(const Notification&)>;

// Replaces the sender; an empty one restores the session-bus sender.
void SetNotificationSender(NotificationSender sender);

// Hands the notification to the sender. False when there is no notification service, so the
// caller can say it another way (a tray message, the status bar).
bool Notify(const Notification& notification);

// Sends over the given bus: false when no service owns or can be started for the name. The call
// itself does not wait for the service's answer, so a slow service never holds the caller.
bool SendOverDBus(const QDBusConnection& bus, const Notification& notification);

}  // namespace platform
