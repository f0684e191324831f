#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

// "Quote Source...": live prices, an office gateway (checked by asking it for one page before
// the dialog closes), the user's price file, or the simulated market. Its result is a choice in
// the settings file's form (quote/SourceChoice.h).
class TQuoteSourceForm : public QDialog {
    Q_OBJECT

  public:
    // current: the choice in force (may be empty); fixedHost: the --quote-host or
    // TICKLANE_QUOTE_HOST setting that wins over any choice, empty when none.
    TQuoteSourceForm(QWidget* parent, const std::string& current, const QString& fixedHost);

    QRadioButton* LiveChoice = nullptr;
    QRadioButton* OfficeChoice = nullptr;
    QRadioButton* FileChoice = nullptr;
    QRadioButton* SimulatedChoice = nullptr;
    QLineEdit* OfficeHost = nullptr;  // HOST:PORT of the office gateway
    QLineEdit* PriceFile = nullptr;   // the CSV price file
    QPushButton* BrowseFile = nullptr;
    QLabel* HostNote = nullptr;  // says that a set quote host wins; shown only then
    QPushButton* OkButton = nullptr;

    // Picks the price file (a file dialog; tests replace it).
    std::function<QString()> ChooseFile;

    // The choice made, valid once the dialog was accepted.
    const std::string& Choice() const { return choice_; }

    // OK: checks the choice (the office gateway answers, the file exists) and accepts, or says
    // why not in an "Alter" box and stays open.
    void OkClick();

  private:
    std::string choice_;
};

}  // namespace ui
