#include "ui/QuoteSourceDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteTexts.h"
#include "quote/SourceCheck.h"
#include "quote/SourceChoice.h"

namespace ui {
namespace {

constexpr const char* kSourceCaption = "Quote Source";
constexpr const char* kCheckPath = "/q/cq?s=IBM&d=v1";
// The gateway check waits less than a load would: the user is waiting on the dialog.
constexpr quote::ExchangeTiming kCheckTiming{3000, 5000, 500, 500};

constexpr const char* kKeysInStoreText =
    "Keys are kept in the desktop's secret store, never in Ticklane's settings file. Live prices "
    "ask the sources with a key only when it is set.";
constexpr const char* kAskingStoreText = "Asking the secret store for the keys...";
constexpr const char* kHandingKeysText = "Handing the keys to the secret store...";
constexpr const char* kThisRunOnlyText = "Keep the keys for this run only";
constexpr const char* kThisRunOnlyCaption = "Keep the keys for this &run only";
// The keys' boxes' captions, with the letters Alt reaches them by, in the order of the sources.
constexpr std::array<const char*, quote::kKeyedSources.size()> kKeyCaptions{
    "Stoo&q:", "T&iingo:", "T&welve Data:"};
constexpr const char* kGatewayTestText =
    "An office gateway has no private site here: its chain is tested where it runs, with its "
    "own quotesite --check-sources.";
// How much of what a failed check said on standard error is shown.
constexpr int kMaxShownErrorChars = 300;
// The test's table shows this many rows before it scrolls.
constexpr int kShownTestRows = 8;
// What the dialog's and the keys box's margins take of a note's width, and the Test button of
// the test's note.
constexpr int kNoteMarginPx = 120;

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

QString NoStoreText(const std::string& reason) {
    return QStringLiteral(
               "No secret store answers here (%1), so a key cannot be kept. Check \"%2\" "
               "to use the keys until Ticklane closes.")
        .arg(QString::fromStdString(reason), QString::fromLatin1(kThisRunOnlyText));
}

}  // namespace

TQuoteSourceForm::TQuoteSourceForm(QWidget* parent, const std::string& current,
                                   const QString& fixedHost, quote::SourceKeyRing* keys)
    : QDialog(parent), keys_(keys) {
    setWindowTitle(QString::fromLatin1(kSourceCaption));
    // Wide enough that the notes wrap into a few lines, not many.
    setMinimumWidth(fontMetrics().averageCharWidth() * 90);
    auto* layout = new QVBoxLayout(this);
    LiveChoice = new QRadioButton(
        QStringLiteral(
            "&Live prices (public sources on the internet, through Ticklane's own site)"),
        this);
    OfficeChoice = new QRadioButton(QStringLiteral("Office &gateway (host:port):"), this);
    OfficeHost = new QLineEdit(this);
    OfficeHost->setPlaceholderText(QStringLiteral("quotes.example:8080"));
    FileChoice = new QRadioButton(QStringLiteral("My price &file (CSV):"), this);
    PriceFile = new QLineEdit(this);
    BrowseFile = new QPushButton(QStringLiteral("&Browse..."), this);
    SimulatedChoice =
        new QRadioButton(QStringLiteral("Si&mulated market (demo, not real prices)"), this);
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

    KeysBox = new QGroupBox(QStringLiteral("Keys of the live sources that need one"), this);
    auto* keyGrid = new QGridLayout(KeysBox);
    for (size_t i = 0; i < quote::kKeyedSources.size(); ++i) {
        const quote::KeyedSource& source = quote::kKeyedSources[i];
        const int row = static_cast<int>(i);
        KeyEdits[i] = new QLineEdit(KeysBox);
        KeyEdits[i]->setObjectName(QStringLiteral("%1Key").arg(QString::fromLatin1(source.name)));
        KeyEdits[i]->setEchoMode(QLineEdit::Password);
        KeyEdits[i]->setPlaceholderText(QStringLiteral("no key"));
        KeyEdits[i]->setMaxLength(static_cast<int>(quote::kMaxSourceKeyChars) + 16);
        auto* title = new QLabel(QString::fromLatin1(kKeyCaptions[i]), KeysBox);
        title->setBuddy(KeyEdits[i]);
        auto* where = new QLabel(QString::fromLatin1(source.where), KeysBox);
        where->setEnabled(false);
        keyGrid->addWidget(title, row, 0);
        keyGrid->addWidget(KeyEdits[i], row, 1);
        keyGrid->addWidget(where, row, 2);
    }
    const int below = static_cast<int>(quote::kKeyedSources.size());
    ShowKeys = new QCheckBox(QStringLiteral("Show the &keys"), KeysBox);
    keyGrid->addWidget(ShowKeys, below, 1);
    KeysNote = new QLabel(KeysBox);
    KeysNote->setWordWrap(true);
    keyGrid->addWidget(KeysNote, below + 1, 0, 1, 3);
    KeepForThisRun = new QCheckBox(QString::fromLatin1(kThisRunOnlyCaption), KeysBox);
    KeepForThisRun->hide();
    keyGrid->addWidget(KeepForThisRun, below + 2, 0, 1, 3);
    layout->addWidget(KeysBox);

    auto* testRow = new QHBoxLayout;
    TestButton = new QPushButton(QStringLiteral("&Test"), this);
    TestButton->setToolTip(
        QStringLiteral("Asks one symbol of the portfolio through every source of the chain"));
    TestNote = new QLabel(this);
    TestNote->setWordWrap(true);
    testRow->addWidget(TestButton);
    testRow->addWidget(TestNote, 1);
    layout->addLayout(testRow);
    TestTable = new QTableWidget(0, 2, this);
    TestTable->setHorizontalHeaderLabels({QStringLiteral("Source"), QStringLiteral("Result")});
    TestTable->horizontalHeader()->setStretchLastSection(true);
    TestTable->verticalHeader()->hide();
    TestTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TestTable->setWordWrap(true);
    TestTable->hide();
    layout->addWidget(TestTable);

    layout->addWidget(HostNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(OkButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Enter in a box is OK, never the first button of the dialog (Browse... or Test).
    for (QPushButton* button : {BrowseFile, TestButton, cancel}) {
        button->setAutoDefault(false);
    }
    OkButton->setDefault(true);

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
    connect(ShowKeys, &QCheckBox::toggled, this, [this](bool shown) {
        for (QLineEdit* edit : KeyEdits) {
            edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        }
    });
    connect(TestButton, &QPushButton::clicked, this, &TQuoteSourceForm::TestClick);
    connect(OkButton, &QPushButton::clicked, this, &TQuoteSourceForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (keys_ == nullptr) {
        KeysBox->hide();
        FitToContents();
        return;
    }
    // The boxes wait for the store's answer; the dialog does not.
    for (QLineEdit* edit : KeyEdits) {
        edit->setEnabled(false);
    }
    KeysNote->setText(QString::fromLatin1(kAskingStoreText));
    FitToContents();
    keys_->WhenLoaded([dialog = QPointer<TQuoteSourceForm>(this)] {
        if (dialog) {
            dialog->ShowKeyRing();
        }
    });
}

TQuoteSourceForm::~TQuoteSourceForm() {
    if (checkRun_ != nullptr) {
        checkRun_->disconnect(this);
        checkRun_->kill();
        checkRun_->waitForFinished();
    }
}

void TQuoteSourceForm::ShowKeyRing() {
    const quote::SourceKeys kept = keys_->Keys();
    for (size_t i = 0; i < quote::kKeyedSources.size(); ++i) {
        const auto found = kept.find(quote::kKeyedSources[i].name);
        KeyEdits[i]->setText(found == kept.end() ? QString()
                                                 : QString::fromStdString(found->second));
        KeyEdits[i]->setEnabled(true);
    }
    ShowStoreState();
}

void TQuoteSourceForm::FitToContents() {
    // A wrapped label asks for the height of its lines at the width it will have; the layout of
    // a dialog does not ask by itself, so the notes would be cut.
    const int room = std::max(width(), minimumWidth()) - kNoteMarginPx;
    for (QLabel* note : {KeysNote, TestNote, HostNote}) {
        note->setMinimumHeight(note->text().isEmpty() ? 0 : note->heightForWidth(room));
    }
    layout()->activate();
    if (layout()->totalMinimumSize().height() > height()) {
        resize(width(), layout()->totalMinimumSize().height());
    }
}

void TQuoteSourceForm::ShowStoreState() {
    const bool runOnly = std::any_of(
        quote::kKeyedSources.begin(), quote::kKeyedSources.end(), [this](const auto& source) {
            return keys_->PlaceOf(source.name) == quote::KeyPlace::ThisRun;
        });
    if (keys_->StoreAnswers()) {
        KeysNote->setText(QString::fromLatin1(kKeysInStoreText));
    } else {
        KeysNote->setText(NoStoreText(keys_->StoreProblem()));
    }
    KeepForThisRun->setVisible(runOnly || !keys_->StoreAnswers());
    KeepForThisRun->setChecked(runOnly);
    FitToContents();
}

bool TQuoteSourceForm::TypedKeys(quote::SourceKeys& keys) {
    keys.clear();
    for (size_t i = 0; i < quote::kKeyedSources.size(); ++i) {
        const quote::KeyedSource& source = quote::kKeyedSources[i];
        const platform::Result<std::string> key =
            quote::CleanSourceKey(KeyEdits[i]->text().toStdString());
        if (!key) {
            platform::ShowMessage(
                quote::kErrorCaption,
                std::string("The ") + source.title + " key cannot be used: " + key.error() + ".");
            KeyEdits[i]->setFocus();
            return false;
        }
        if (!key.value().empty()) {
            keys[source.name] = key.value();
        }
    }
    return true;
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
    const std::string choice = quote::SourceChoiceText(chosen);
    if (keys_ == nullptr || !keys_->Loaded()) {
        choice_ = choice;
        accept();
        return;
    }
    quote::SourceKeys typed;
    if (!TypedKeys(typed)) {
        return;
    }
    const bool runOnly = !KeepForThisRun->isHidden() && KeepForThisRun->isChecked();
    // The store is asked again even when it did not answer before (it may have been locked or
    // slow); it may first ask the user to unlock it, and the dialog stays responsive meanwhile.
    OkButton->setEnabled(false);
    KeysNote->setText(QString::fromLatin1(kHandingKeysText));
    keys_->Apply(typed, runOnly,
                 [dialog = QPointer<TQuoteSourceForm>(this),
                  choice](const platform::KeyStoreAnswer& answer) {
                     if (!dialog) {
                         return;
                     }
                     dialog->OkButton->setEnabled(true);
                     dialog->ShowStoreState();
                     if (answer.outcome == platform::KeyStoreOutcome::Done) {
                         dialog->choice_ = choice;
                         dialog->accept();
                         return;
                     }
                     platform::ShowMessage(
                         quote::kErrorCaption,
                         answer.outcome == platform::KeyStoreOutcome::NoStore
                             ? NoStoreText(answer.reason).toStdString()
                             : "The secret store did not keep the keys: " + answer.reason + ".");
                 });
}

std::string TQuoteSourceForm::CheckedSiteSource() const {
    quote::SourceChoice chosen;
    if (OfficeChoice->isChecked()) {
        return {};
    }
    if (FileChoice->isChecked()) {
        chosen = {quote::SourceChoice::Kind::File,
                  QFileInfo(PriceFile->text().trimmed()).absoluteFilePath().toStdString()};
    } else if (SimulatedChoice->isChecked()) {
        chosen.kind = quote::SourceChoice::Kind::Simulated;
    }
    return quote::PrivateSiteSource(chosen);
}

void TQuoteSourceForm::TestClick() {
    if (Testing()) {
        return;
    }
    TestTable->setRowCount(0);
    TestTable->hide();
    const std::string source = CheckedSiteSource();
    if (source.empty()) {
        TestNote->setText(QString::fromLatin1(kGatewayTestText));
        return;
    }
    if (QuoteSiteProgram.isEmpty() || !QFileInfo(QuoteSiteProgram).isExecutable()) {
        TestNote->setText(QStringLiteral("There is no quotesite beside Ticklane to test with (%1).")
                              .arg(QuoteSiteProgram));
        return;
    }
    checkKeys_.clear();
    if (keys_ != nullptr && keys_->Loaded() && !TypedKeys(checkKeys_)) {
        return;
    }
    std::string keysFolder;
    if (!checkKeys_.empty() && quote::SourceUsesKeys(source)) {
        platform::Result<platform::KeysFolder> made = platform::KeysFolder::Make(checkKeys_);
        if (!made) {
            TestNote->setText(QStringLiteral("The test cannot hand the keys to quotesite: %1")
                                  .arg(QString::fromStdString(made.error())));
            return;
        }
        checkKeysFolder_ = std::move(made.value());
        keysFolder = checkKeysFolder_.path();
    }
    checkSymbol_ = TestSymbol;
    QStringList arguments;
    for (const std::string& argument :
         quote::SourceCheckArguments(source, keysFolder, checkSymbol_)) {
        arguments << QString::fromStdString(argument);
    }
    checkRun_ = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(quote::kServiceKeysVariable));
    checkRun_->setProcessEnvironment(environment);
    connect(checkRun_, &QProcess::finished, this, &TQuoteSourceForm::CheckEnded);
    connect(checkRun_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            EndCheck(
                QStringLiteral("quotesite could not be started: %1").arg(checkRun_->errorString()));
        }
    });
    checkLimit_ = new QTimer(this);
    checkLimit_->setSingleShot(true);
    connect(checkLimit_, &QTimer::timeout, this, [this] {
        EndCheck(QStringLiteral("The test was stopped after %1 s.")
                     .arg(quote::kSourceCheckLimitMs / 1000));
    });
    TestButton->setEnabled(false);
    TestNote->setText(QStringLiteral("Asking every source of the chain for %1...")
                          .arg(QString::fromStdString(checkSymbol_)));
    checkLimit_->start(quote::kSourceCheckLimitMs);
    checkRun_->start(QuoteSiteProgram, arguments);
}

void TQuoteSourceForm::CheckEnded() {
    const QByteArray out = checkRun_->readAllStandardOutput().left(quote::kMaxSourceCheckBytes);
    const QByteArray err = checkRun_->readAllStandardError().left(kMaxShownErrorChars);
    const bool exited = checkRun_->exitStatus() == QProcess::NormalExit;
    const int status = checkRun_->exitCode();
    const std::string symbol = checkSymbol_;
    const platform::Result<std::vector<quote::SourceCheckRow>> table =
        quote::ParseSourceCheck(out.toStdString(), checkKeys_);
    if (!exited || (status != 0 && status != 1) || !table) {
        QString why = exited ? QStringLiteral("exit status %1").arg(status)
                             : QStringLiteral("quotesite ended abnormally");
        if (exited && !table) {
            why += QStringLiteral(", ") + QString::fromStdString(table.error());
        }
        const std::string said = quote::MaskKeys(err.trimmed().toStdString(), checkKeys_);
        if (!said.empty()) {
            why += QStringLiteral("; it said: ") + QString::fromStdString(said);
        }
        EndCheck(QStringLiteral("The test did not give its table (%1).").arg(why));
        return;
    }
    const std::vector<quote::SourceCheckRow>& rows = table.value();
    TestTable->setRowCount(static_cast<int>(rows.size()));
    int answered = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const QString result = QString::fromStdString(quote::CheckResultText(rows[i], symbol));
        auto* source = new QTableWidgetItem(QString::fromStdString(rows[i].source));
        auto* words = new QTableWidgetItem(result);
        words->setToolTip(result);
        TestTable->setItem(row, 0, source);
        TestTable->setItem(row, 1, words);
        answered += rows[i].result == quote::CheckResult::Answered ? 1 : 0;
    }
    // The rows wrap at the width the result column has once the table is laid out.
    TestTable->show();
    TestTable->resizeColumnToContents(0);
    layout()->activate();
    TestTable->resizeRowsToContents();
    int tableHeight =
        TestTable->horizontalHeader()->sizeHint().height() + 2 * TestTable->frameWidth();
    for (int row = 0; row < std::min(TestTable->rowCount(), kShownTestRows); ++row) {
        tableHeight += TestTable->rowHeight(row);
    }
    TestTable->setFixedHeight(tableHeight);
    EndCheck(answered > 0 ? QStringLiteral("%1: %2 of %3 sources answered.")
                                .arg(QString::fromStdString(symbol))
                                .arg(answered)
                                .arg(rows.size())
                          : QStringLiteral("No source of the chain answered %1.")
                                .arg(QString::fromStdString(symbol)));
}

void TQuoteSourceForm::EndCheck(const QString& note) {
    if (checkRun_ != nullptr) {
        checkRun_->disconnect(this);
        if (checkRun_->state() != QProcess::NotRunning) {
            checkRun_->kill();
            checkRun_->waitForFinished();
        }
        checkRun_->deleteLater();
        checkRun_ = nullptr;
    }
    if (checkLimit_ != nullptr) {
        checkLimit_->deleteLater();
        checkLimit_ = nullptr;
    }
    QString said = note;
    if (const platform::Status removed = checkKeysFolder_.Remove(); !removed) {
        said += QStringLiteral(" ") + QString::fromStdString(removed.error());
    }
    checkKeys_.clear();
    TestButton->setEnabled(true);
    TestNote->setText(said);
    FitToContents();
}

}  // namespace ui
