#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <string>

#include "platform/KeysFolder.h"
#include "quote/SourceKeyRing.h"
#include "quote/SourceKeys.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace ui {

// "Quote Source...": live prices, an office gateway (checked by asking it for one page before
// the dialog closes), the user's price file, or the simulated market; the keys of the sources
// that need one, kept in the desktop's secret store (or for this run only where none answers);
// and "Test", which asks one symbol of every source of the private site's chain. Its result is
// a choice in the settings file's form (quote/SourceChoice.h).
class TQuoteSourceForm : public QDialog {
    Q_OBJECT

  public:
    // current: the choice in force (may be empty); fixedHost: the --quote-host or
    // TICKLANE_QUOTE_HOST setting that wins over any choice, empty when none; keys: the session's
    // keys, nullptr for a dialog without keys.
    TQuoteSourceForm(QWidget* parent, const std::string& current, const QString& fixedHost,
                     quote::SourceKeyRing* keys = nullptr);
    ~TQuoteSourceForm() override;

    QRadioButton* LiveChoice = nullptr;
    QRadioButton* OfficeChoice = nullptr;
    QRadioButton* FileChoice = nullptr;
    QRadioButton* SimulatedChoice = nullptr;
    QLineEdit* OfficeHost = nullptr;  // HOST:PORT of the office gateway
    QLineEdit* PriceFile = nullptr;   // the CSV price file
    QPushButton* BrowseFile = nullptr;
    QLabel* HostNote = nullptr;  // says that a set quote host wins; shown only then
    QPushButton* OkButton = nullptr;

    // The keys, one box each in the order of quote::kKeyedSources, shown as dots unless
    // ShowKeys is checked; an empty box is no key.
    QGroupBox* KeysBox = nullptr;
    std::array<QLineEdit*, quote::kKeyedSources.size()> KeyEdits{};
    QCheckBox* ShowKeys = nullptr;
    QLabel* KeysNote = nullptr;           // where the keys are kept, or that no store answers
    QCheckBox* KeepForThisRun = nullptr;  // offered only where no secret store answers

    // "Test": the private site's chain asked for TestSymbol, one row a source.
    QPushButton* TestButton = nullptr;
    QLabel* TestNote = nullptr;  // what the test is doing or found, or why it cannot run
    QTableWidget* TestTable = nullptr;
    QString QuoteSiteProgram;  // the quotesite "Test" runs; set by the window
    std::string TestSymbol = "IBM";

    // Picks the price file (a file dialog; tests replace it).
    std::function<QString()> ChooseFile;

    // The choice made, valid once the dialog was accepted.
    const std::string& Choice() const { return choice_; }
    // True while a test runs.
    bool Testing() const { return checkRun_ != nullptr; }

    // OK: checks the choice (the office gateway answers, the file exists) and the keys typed,
    // hands changed keys to the secret store and accepts once it has kept them; or says why not
    // in an "Alter" box and stays open.
    void OkClick();
    // Test: runs the check without waiting for it; the table fills when it ends.
    void TestClick();

  private:
    // The keys as the boxes hold them, cleaned; false (said in a box) when one cannot be a key.
    bool TypedKeys(quote::SourceKeys& keys);
    // The keys' boxes and note as the ring has them, once the store has answered.
    void ShowKeyRing();
    void ShowStoreState();
    // The private site's --source of the choice checked in the dialog, empty for a gateway.
    std::string CheckedSiteSource() const;
    void CheckEnded();
    // Grows the dialog to what its texts and table now need (a wrapped note, the table's rows).
    void FitToContents();
    void EndCheck(const QString& note);

    quote::SourceKeyRing* keys_;
    std::string choice_;
    QProcess* checkRun_ = nullptr;
    QTimer* checkLimit_ = nullptr;
    platform::KeysFolder checkKeysFolder_;
    quote::SourceKeys checkKeys_;
    std::string checkSymbol_;
};

}  // namespace ui
