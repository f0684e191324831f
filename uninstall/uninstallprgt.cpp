/*
 * Builds the fixed-size window and runs the removal from its buttons. Button1Click goes through
 * its stages in order: a stop if the package manager owns this install, a confirmation, then the
 * deletion and a closing box. Both button handlers finish by emitting Terminate with kEndedStatus;
 * they do not close the window themselves, and leave ending the program to whatever is connected
 * to that signal.
 */
#include "uninstall/uninstallprgt.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "platform/MessageBox.h"
#include "uninstall/PackageOwner.h"
#include "uninstall/Removal.h"
#include "uninstall/UninstallTexts.h"

namespace {

// Window geometry in pixels at 96 dpi.
constexpr int kClientWidth = 431;
constexpr int kClientHeight = 212;
constexpr int kBasePixelSize = 11;  // the 8-point sans-serif base font
constexpr int kLabelPixelSize = 15;

// The style hint lets Qt pick another sans-serif when no family has this name; a pixel size keeps
// the text in step with the fixed pixel geometry.
QFont SansSerif(int pixelSize) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

// The parent owns the label and deletes it; the same holds for MakeButton.
QLabel* MakeLabel(QWidget* parent, const char* text, const QRect& bounds) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(SansSerif(kLabelPixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    label->setGeometry(bounds);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* text, const QRect& bounds) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setGeometry(bounds);
    return button;
}

}  // namespace

// CustomizeWindowHint drops the default decorations, leaving those listed: no maximize button, in
// keeping with the fixed size.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(uninstall::kWindowCaption));
    setFont(SansSerif(kBasePixelSize));
    setFixedSize(kClientWidth, kClientHeight);

    Label1 = MakeLabel(this, uninstall::kQuestionText, QRect(39, 20, 358, 59));
    Label1->setObjectName(QStringLiteral("Label1"));
    Button1 = MakeButton(this, uninstall::kRemoveButtonText, QRect(72, 85, 130, 26));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = MakeButton(this, uninstall::kCancelButtonText, QRect(267, 85, 91, 26));
    Button2->setObjectName(QStringLiteral("Button2"));
    Label2 = MakeLabel(this, uninstall::kNoteText, QRect(39, 130, 371, 59));
    Label2->setObjectName(QStringLiteral("Label2"));
    setTabOrder(Button1, Button2);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, as on restoring from minimized;
    // skipping them keeps the window where the user moved it.
    if (!event->spontaneous()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // The frame includes the title bar and move() places the frame's corner, so the whole
            // window is centred, not just its client area.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void TForm1::Button1Click() {
    // The package manager's files are its own to remove: deleting them here would fail file by
    // file, or break its records where it did not.
    if (uninstall::ThisInstallIsThePackageManagers()) {
        platform::ShowMessage(uninstall::kBoxCaption, uninstall::kPackageManagerText,
                              platform::MessageButtons::Ok);
        emit Terminate(uninstall::kEndedStatus);
        // Emitting does not leave this function; without the return the confirmation would still
        // follow.
        return;
    }
    if (platform::ShowMessage(uninstall::kBoxCaption, uninstall::kConfirmText,
                              platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok) {
        emit Terminate(uninstall::kEndedStatus);
        return;
    }
    // Deletes from the current folder, which the ownership check also looked at. The returned
    // count is not used, as each failure has had its own box.
    uninstall::RemoveInstalledFiles();
    platform::ShowMessage(uninstall::kBoxCaption, uninstall::kFinishedText,
                          platform::MessageButtons::Ok);
    emit Terminate(uninstall::kEndedStatus);
}

void TForm1::Button2Click() {
    emit Terminate(uninstall::kEndedStatus);
}
