#include "ui/CreatePortForm1.h"

#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>

#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kCreatePortCaption = "Create Portfolio";
constexpr const char* kPrompt = "Enter portfolio name (e.g. \"SP500_Stocks):";
constexpr const char* kPortfolioSuffix = ".txt";

// The dialog was laid out at 120 pixels per inch; it is scaled to the screen's resolution.
constexpr qreal kDesignDpi = 120;
constexpr int kClientWidth = 398;
constexpr int kClientHeight = 183;
constexpr QPoint kScreenPosition{400, 321};
constexpr int kFontPixels = 13;
constexpr int kPromptFontPixels = 17;
constexpr QPoint kPromptPosition{16, 32};
constexpr QRect kNameBounds{48, 72, 289, 25};
constexpr QRect kOkBounds{80, 128, 75, 25};
constexpr QRect kCancelBounds{224, 128, 75, 25};

constexpr Qt::WindowFlags kCreatePortWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                   Qt::WindowCloseButtonHint;

int Scaled(int designed, qreal factor) {
    return static_cast<int>(std::lround(designed * factor));
}

QRect Scaled(const QRect& designed, qreal factor) {
    return {Scaled(designed.left(), factor), Scaled(designed.top(), factor),
            Scaled(designed.width(), factor), Scaled(designed.height(), factor)};
}

}  // namespace

TCreatePort1::TCreatePort1(TFormQuote& form, QWidget* parent)
    : QDialog(parent, kCreatePortWindowFlags), form_(form) {
    const qreal factor = logicalDpiY() / kDesignDpi;
    setWindowTitle(QString::fromLatin1(kCreatePortCaption));
    setFixedSize(Scaled(kClientWidth, factor), Scaled(kClientHeight, factor));
    move(kScreenPosition);
    QFont dialogFont = font();
    dialogFont.setPixelSize(Scaled(kFontPixels, factor));
    setFont(dialogFont);

    Label1 = new QLabel(QString::fromLatin1(kPrompt), this);
    QFont promptFont = dialogFont;
    promptFont.setBold(true);
    promptFont.setPixelSize(Scaled(kPromptFontPixels, factor));
    Label1->setFont(promptFont);
    Label1->move(Scaled(kPromptPosition.x(), factor), Scaled(kPromptPosition.y(), factor));
    Label1->adjustSize();

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(Scaled(kNameBounds, factor));

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setGeometry(Scaled(kOkBounds, factor));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setGeometry(Scaled(kCancelBounds, factor));

    // The prompt shows whole, on one line: when the font needs more room than the layout gave,
    // the dialog grows to hold it and the other controls stay centred under it.
    const int wanted = Label1->x() + Label1->width() + Label1->x();
    if (wanted > width()) {
        const int shift = (wanted - width()) / 2;
        setFixedSize(wanted, height());
        for (QWidget* control : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Button1),
                                 static_cast<QWidget*>(Button2)}) {
            control->move(control->x() + shift, control->y());
        }
    }

    connect(Button1, &QPushButton::clicked, this, &TCreatePort1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TCreatePort1::Button2Click);
}

// The list belongs to the folder that is current now; a later change of the current folder
// must not move it.
void TCreatePort1::Button1Click() {
    form_.EditedPortfolio = Edit1->text() + QString::fromLatin1(kPortfolioSuffix);
    form_.EditedFolder = QDir::currentPath();
    form_.StaticText12->setText(form_.EditedPortfolio);
    form_.StaticText12->adjustSize();
    form_.StaticText12->show();
    form_.RichEdit3->show();
    Edit1->clear();
    accept();
}

void TCreatePort1::Button2Click() {
    Edit1->clear();
    reject();
}

}  // namespace ui
