#include "ui/QuoteSourceDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteTexts.h"
#include "quote/SourceChoice.h"

namespace ui {
namespace {

constexpr const char* kSourceCaption = "Quote Source";
constexpr const char* kCheckPath = "/q/cq?s=IBM&d=v1";
// The gateway check waits less than a load would: the user is waiting on the dialog.
constexpr quote::ExchangeTiming kCheckTiming{3000, 5000, 500, 500};

// True when the site at hostPort answers a quote page.
bool GatewayAnswers(const std::string& hostPort) {
    const std::optional<quote::QuoteServer> server = quote::ParseQuoteServer(hostPort);
    if (!server) {
        return false;
    }
    const platform::SocketLayerLease socketLayer = platform::SocketLayerLease::Start();
    platform::SocketAddress address;
    if (!socketLayer.Held() || !quote::ResolveHost(server->host, server->port, address)) {
        return false;
    }
    const auto buffer = std::make_unique<char[]>(quote::kPageBufferSize);
    quote::PageBuffer page{buffer.get(), 0};
    return quote::FetchQuotePage(address, quote::HostLine(server->host, server->port), kCheckPath,
                                 page, kCheckTiming) == quote::FetchOutcome::Page;
}

}  // namespace

TQuoteSourceForm::TQuoteSourceForm(QWidget* parent, const std::string& current,
                                   const QString& fixedHost)
    : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kSourceCaption));
    auto* layout = new QVBoxLayout(this);
    LiveChoice = new QRadioButton(
        QStringLiteral("Live prices (public sources on the internet, through Ticklane's own site)"),
        this);
    OfficeChoice = new QRadioButton(QStringLiteral("Office gateway (host:port):"), this);
    OfficeHost = new QLineEdit(this);
    OfficeHost->setPlaceholderText(QStringLiteral("quotes.example:8080"));
    FileChoice = new QRadioButton(QStringLiteral("My price file (CSV):"), this);
    PriceFile = new QLineEdit(this);
    BrowseFile = new QPushButton(QStringLiteral("Browse..."), this);
    SimulatedChoice =
        new QRadioButton(QStringLiteral("Simulated market (demo, not real prices)"), this);
    HostNote = new QLabel(this);
    HostNote->setWordWrap(true);
    layout->addWidget(LiveChoice);
    layout->addWidget(OfficeChoice);
    layout->addWidget(OfficeHost);
    layout->addWidget(FileChoice);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(PriceFile);
    fileRow->addWidget(BrowseFile);
    layout->addLayout(fileRow);
    layout->addWidget(SimulatedChoice);
    layout->addWidget(HostNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(OkButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    HostNote->setText(QStringLiteral("The quote site %1 is set (--quote-host or "
                                     "TICKLANE_QUOTE_HOST): it wins over the choice here until it "
                                     "is no longer set.")
                          .arg(fixedHost));
    HostNote->setVisible(!fixedHost.isEmpty());

    LiveChoice->setChecked(true);
    if (const auto chosen = quote::ParseSourceChoice(current)) {
        switch (chosen->kind) {
            case quote::SourceChoice::Kind::Live:
                break;
            case quote::SourceChoice::Kind::Office:
                OfficeChoice->setChecked(true);
                OfficeHost->setText(QString::fromStdString(chosen->value));
                break;
            case quote::SourceChoice::Kind::File:
                FileChoice->setChecked(true);
                PriceFile->setText(QString::fromStdString(chosen->value));
                break;
            case quote::SourceChoice::Kind::Simulated:
                SimulatedChoice->setChecked(true);
                break;
        }
    }
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("My Price File"),
                                            PriceFile->text(),
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    };
    connect(BrowseFile, &QPushButton::clicked, this, [this] {
        const QString path = ChooseFile ? ChooseFile() : QString();
        if (!path.isEmpty()) {
            PriceFile->setText(path);
            FileChoice->setChecked(true);
        }
    });
    connect(OkButton, &QPushButton::clicked, this, &TQuoteSourceForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TQuoteSourceForm::OkClick() {
    quote::SourceChoice chosen;
    if (OfficeChoice->isChecked()) {
        const std::string host = OfficeHost->text().trimmed().toStdString();
        if (!quote::ParseQuoteServer(host) || !GatewayAnswers(host)) {
            platform::ShowMessage(quote::kErrorCaption,
                                  "No quote site answers at " + host +
                                      ". Check the host and port of the office gateway.");
            return;
        }
        chosen = {quote::SourceChoice::Kind::Office, host};
    } else if (FileChoice->isChecked()) {
        const QString typed = PriceFile->text().trimmed();
        const QFileInfo file(typed);
        if (typed.isEmpty() || !file.isFile()) {
            platform::ShowMessage(quote::kErrorCaption,
                                  "Choose a price file that exists (a CSV with symbol, price and "
                                  "previous close).");
            return;
        }
        chosen = {quote::SourceChoice::Kind::File, file.absoluteFilePath().toStdString()};
    } else if (SimulatedChoice->isChecked()) {
        chosen.kind = quote::SourceChoice::Kind::Simulated;
    }
    choice_ = quote::SourceChoiceText(chosen);
    accept();
}

}  // namespace ui
