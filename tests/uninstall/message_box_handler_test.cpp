/*
 * Puts up real modal message boxes through the handler and checks what each shows and which answer
 * comes back. The handler call does not return until the box is gone, so each test passes a
 * callback that a timer runs from inside the box's own event loop.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "uninstall/MessageBoxHandler.h"

namespace {

// Waits for the real box to come up, hands it to act, and gives back what the handler answered.
platform::MessageAnswer Answer(const platform::MessageRequest& request,
                               const std::function<void(QMessageBox&)>& act) {
    // The timer has to be running before the handler is called, because no line after that call
    // runs while the box is open.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before act, so a further tick cannot hand over the same box twice.
            poll.stop();
            act(*box);
        }
    });
    poll.start();
    return uninstall::MakeMessageBoxHandler(nullptr)(request);
}

}  // namespace

TEST(MessageBoxHandler, ShowsARealBoxWithoutIcon) {
    const platform::MessageRequest confirm{"Alter", "Are you sure?",
                                           platform::MessageButtons::OkCancel};
    // Proves the callback ran; otherwise its checks could be skipped unnoticed.
    bool looked = false;
    const auto answer = Answer(confirm, [&](QMessageBox& box) {
        looked = true;
        EXPECT_EQ(box.windowTitle(), "Alter");
        EXPECT_EQ(box.text(), "Are you sure?");
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_TRUE(looked);
    EXPECT_EQ(answer, platform::MessageAnswer::Ok);
}

TEST(MessageBoxHandler, ClosingTheConfirmationCountsAsCancel) {
    const platform::MessageRequest confirm{"Alter", "Are you sure?",
                                           platform::MessageButtons::OkCancel};
    // Qt treats closing a box that has a Cancel button as pressing Cancel.
    EXPECT_EQ(Answer(confirm, [](QMessageBox& box) { box.close(); }),
              platform::MessageAnswer::Cancel);
    const platform::MessageRequest finished{"Alter", "Finished", platform::MessageButtons::Ok};
    EXPECT_EQ(Answer(finished,
                     [](QMessageBox& box) {
                         EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
                         box.button(QMessageBox::Ok)->click();
                     }),
              platform::MessageAnswer::Ok);
}
