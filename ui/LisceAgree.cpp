#include "ui/LisceAgree.h"

#include <QColor>
#include <QEvent>
#include <QFile>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QTextEdit>

#include "quote/Palette.h"
#include "ui/WindowLook.h"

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
// The system's active-border colour of the classic desktop scheme; on a dark desktop palette the
// box takes the palette's button face instead, so that its light text stays readable.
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
    ApplyColours();
    FormCreate();
}

void TLicenseAgr::ApplyColours() {
    const QPalette desktop = palette();
    const bool dark = quote::IsDarkScheme(look::RgbOf(desktop.color(QPalette::Window)),
                                          look::RgbOf(desktop.color(QPalette::WindowText)));
    const QColor base = dark ? desktop.color(QPalette::Button) : kActiveBorderColour;
    const quote::RgbColour behind[] = {look::RgbOf(base)};
    QPalette box = RichEdit1->palette();
    box.setColor(QPalette::Base, base);
    box.setColor(QPalette::Text, look::ColourOf(quote::ReadableOn(
                                     look::RgbOf(desktop.color(QPalette::Text)), behind)));
    RichEdit1->setPalette(box);
}

void TLicenseAgr::changeEvent(QEvent* event) {
    InfoDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        ApplyColours();
    }
}

void TLicenseAgr::FormCreate() {
    ShowForReading(*RichEdit1);
}

}  // namespace ui
