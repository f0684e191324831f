// "Quote Source..." by the keyboard: every button, choice and key box has a letter of its own, and
// Enter is OK.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "quote/SourceKeyRing.h"
#include "support/TestSupport.h"
#include "tests/ui/Captions.h"
#include "ui/QuoteSourceDialog.h"

namespace {

TEST(QuoteSourceDialog, EveryButtonChoiceAndKeyBoxHasAMnemonicOfItsOwn) {
    quote::SourceKeyRing keys(nullptr);
    ui::TQuoteSourceForm dialog(nullptr, "live", QString(), &keys);
    std::set<QChar> taken;
    int captions = 0;
    const auto expectOwnLetter = [&](const QString& caption) {
        int markers = 0;
        const QChar letter = testsupport::Mnemonic(caption, &markers);
        EXPECT_EQ(markers, 1) << caption.toStdString();
        EXPECT_TRUE(taken.insert(letter).second) << caption.toStdString() << " shares its letter";
        ++captions;
    };
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) {  // the test table's corner button has no caption
            expectOwnLetter(button->text());
        }
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) {
            expectOwnLetter(label->text());
        }
    }
    // 4 choices, Browse, 3 key boxes, Show the keys, the run-only box, Test, OK, Cancel.
    EXPECT_EQ(captions, 13);
    for (QLineEdit* key : dialog.KeyEdits) {
        const auto labels = dialog.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [key](const QLabel* label) {
            return label->buddy() == static_cast<QWidget*>(key);
        })) << key->objectName().toStdString();
    }
}

// Enter in a box is OK, never the first button of the dialog (which picks a file).
TEST(QuoteSourceDialog, EnterInAKeyBoxIsOk) {
    quote::SourceKeyRing keys(nullptr);
    ui::TQuoteSourceForm dialog(nullptr, "live", QString(), &keys);
    int fileDialogs = 0;
    dialog.ChooseFile = [&] {
        ++fileDialogs;
        return QString();
    };
    dialog.show();
    testsupport::SpinEvents(20);
    dialog.KeyEdits[0]->setFocus();
    QTest::keyClick(dialog.KeyEdits[0], Qt::Key_Return);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice(), "live");
}

}  // namespace
