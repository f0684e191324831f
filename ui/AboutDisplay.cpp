#include "ui/AboutDisplay.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QSize>

#include "quote/Palette.h"
#include "quote/QuoteServer.h"
#include "ui/WindowLook.h"

namespace ui {

namespace {

constexpr const char* kAboutCaption = "About Ticklane";
constexpr QSize kAboutClientSize{392, 259};

constexpr const char* kProductName = "Ticklane";
constexpr const char* kVersionText = "Version 1.5";
constexpr const char* kAccuracyNote = "Not responsible for the accuracy of stock data.";

constexpr QPoint kProductNamePosition{24, 24};
constexpr QPoint kVersionPosition{200, 38};
constexpr QRect kNoteBounds{56, 160, 281, 73};

constexpr qreal kProductNamePointSize = 18;
constexpr qreal kVersionPointSize = 10;
constexpr qreal kNotePointSize = 8;
constexpr quote::RgbColour kNavy{0, 0, 128};

// source: empty before the first load.
QString DataSourceNote(const QString& source = {}) {
    const QString site = QString::fromStdString(quote::CurrentQuoteServer().host);
    if (source.isEmpty()) {
        return QStringLiteral("Stock data are obtained from the quote web site %1. %2")
            .arg(site, QString::fromLatin1(kAccuracyNote));
    }
    return QStringLiteral("Stock data are obtained from the quote web site %1: %2. %3")
        .arg(site, source, QString::fromLatin1(kAccuracyNote));
}

void StyleText(QLabel& label, qreal pointSize, bool bold) {
    QFont font = label.font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label.setFont(font);
}

// Navy on the box's own background: as it is on a light desktop, a lighter navy on a dark one.
void ColourText(QLabel& label, const QColor& background) {
    const quote::RgbColour behind[] = {look::RgbOf(background)};
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, look::ColourOf(quote::ReadableOn(kNavy, behind)));
    label.setPalette(palette);
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : InfoDialog(parent, kAboutCaption, kAboutClientSize) {
    Bevel1 = NewTopLine();

    AboutFormText1 = new QLabel(QString::fromLatin1(kProductName), this);
    AboutFormText1->move(kProductNamePosition);
    AboutFormText2 = new QLabel(QString::fromLatin1(kVersionText), this);
    AboutFormText2->move(kVersionPosition);
    AboutFormText4 = new QLabel(DataSourceNote(), this);
    AboutFormText4->setGeometry(kNoteBounds);
    AboutFormText4->setWordWrap(true);
    AboutFormText4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FormCreate();
}

void TAboutForm::SetSource(const QString& source) {
    AboutFormText4->setText(DataSourceNote(source));
}

void TAboutForm::FormCreate() {
    StyleText(*AboutFormText1, kProductNamePointSize, true);
    StyleText(*AboutFormText2, kVersionPointSize, false);
    StyleText(*AboutFormText4, kNotePointSize, false);
    ApplyColours();
    AboutFormText1->adjustSize();
    AboutFormText2->adjustSize();
    repaint();
}

void TAboutForm::ApplyColours() {
    for (QLabel* text : {AboutFormText1, AboutFormText2, AboutFormText4}) {
        ColourText(*text, palette().color(QPalette::Window));
    }
}

void TAboutForm::changeEvent(QEvent* event) {
    InfoDialog::changeEvent(event);
    // The desktop's palette changed (a dark theme turned on): the texts follow it.
    if (event->type() == QEvent::PaletteChange) {
        ApplyColours();
    }
}

}  // namespace ui
