// The program that EditorSafety.SaveKilledMidWriteLeavesAWholeList kills: it opens the list of
// the folder it is given through the real window's editor and saves the other of two big
// versions over it, again and again until it is killed (a successful save closes the list, so
// every save needs an "Edit Portfolio" first). A program of its own, so that no test of the
// suite exists only to be started by another.
// Usage: editor_save_loop FOLDER LIST_NAME LINES

#include <QApplication>
#include <QPlainTextEdit>

#include <cstdlib>
#include <memory>

#include "platform/MessageBox.h"
#include "quote/QuoteSession.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"

namespace {

// Lines enough that one save takes a while; the test builds the same two versions.
QString BigList(char version, int lines) {
    QString text;
    text.reserve(lines * 7);
    for (int line = 0; line < lines; ++line) {
        text += QStringLiteral("%1%2\n")
                    .arg(QLatin1Char(version))
                    .arg(line % 100000, 5, 10, QLatin1Char('0'));
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr int kArguments = 4;
    if (argc != kArguments) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path =
        QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') + QString::fromLocal8Bit(argv[2]);
    const int lines = std::atoi(argv[3]);
    platform::SetMessageHandler(
        [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
    auto session = std::make_unique<QuoteSession>();  // the tables are large
    ui::TFormQuote form(*session);
    ui::CreateStartupWindows(form);
    form.PortfolioPauseMs = 0;
    form.ChooseFile = [path] { return path; };
    const QString versions[] = {BigList('A', lines), BigList('B', lines)};
    for (int save = 0;; ++save) {
        form.Button5Click();
        form.RichEdit2->setPlainText(versions[save % 2]);
        form.Button7Click();
    }
}
