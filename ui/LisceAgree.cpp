#include "ui/LisceAgree.h"

#include <QColor>
#include <QFile>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QTextEdit>

// The resources live in a static library; nothing else pulls them in. Q_INIT_RESOURCE names its
// initialiser in the namespace it is used in, so it runs from the global one.
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace ui {

namespace {

constexpr const char* kLicenseCaption = "Software License Agreement";
constexpr QSize kLicenseClientSize{440, 280};
constexpr QRect kLicenseTextBounds{16, 8, 409, 249};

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

TLicenseAgr::TLicenseAgr(QWidget* parent)
    : InfoDialog(parent, kLicenseCaption, kLicenseClientSize) {
    InitResources();
    Bevel1 = NewTopLine();
    RichEdit1 = NewTextBox(kLicenseTextBounds, AgreementText());
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Base, kActiveBorderColour);
    RichEdit1->setPalette(palette);
    FormCreate();
}

void TLicenseAgr::FormCreate() {
    ShowForReading(*RichEdit1);
}

}  // namespace ui
