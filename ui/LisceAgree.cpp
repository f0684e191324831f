#include "ui/LisceAgree.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr const char* kCaption = "Software License Agreement";
constexpr int kClientWidth = 440;
constexpr int kClientHeight = 280;
constexpr QRect kTextBounds{16, 8, 409, 249};
constexpr qreal kTextPointSize = 8;
constexpr int kCaretAfterCreate = 1000;

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// The agreement is the file installed beside the program, embedded once.
constexpr const char* kAgreementResource = ":/Software License Agreement.txt";
// The system's active-border colour of the classic desktop scheme.
constexpr QColor kActiveBorderColour{212, 208, 200};

QString AgreementText() {
    QFile file(QString::fromLatin1(kAgreementResource));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TLicenseAgr::TLicenseAgr(QWidget* parent) : QDialog(parent, kWindowFlags) {
    // The resources live in a static library; nothing else pulls them in.
    Q_INIT_RESOURCE(resources);
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(kClientWidth, kClientHeight);

    // Fills the client area and draws only a line along its top.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Bevel1->setStyleSheet("QFrame#Bevel1 { border: none; border-top: 1px solid palette(mid); }");

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setGeometry(kTextBounds);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setPlainText(AgreementText());
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Base, kActiveBorderColour);
    RichEdit1->setPalette(palette);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    FormCreate();
}

void TLicenseAgr::FormCreate() {
    RichEdit1->selectAll();
    RichEdit1->setFontPointSize(kTextPointSize);
    QTextCursor cursor = RichEdit1->textCursor();
    cursor.setPosition(std::min(kCaretAfterCreate, RichEdit1->document()->characterCount() - 1));
    RichEdit1->setTextCursor(cursor);
    RichEdit1->setReadOnly(true);
    RichEdit1->repaint();
}

void TLicenseAgr::FormActivate() {
    if (isMinimized()) {
        raise();
    }
}

bool TLicenseAgr::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QDialog::event(event);
}
