#include "ui/BrowserOpener.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/MessageBox.h"
#include "quote/QuoteTexts.h"

namespace ui {

namespace {

constexpr const char* kOpener = "xdg-open";

// xdg-open's last line on standard error, or its exit status when it said nothing.
std::string OpenerReason(QProcess& process, int exitCode) {
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardError()).trimmed().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty()) {
        return lines.constLast().trimmed().toStdString();
    }
    return QStringLiteral("%1 ended with status %2")
        .arg(QString::fromLatin1(kOpener))
        .arg(exitCode)
        .toStdString();
}

}  // namespace

std::string NoBrowserText(const std::string& url, const std::string& reason) {
    return QStringLiteral(
               "No web browser opened %1 (%2). Install a web browser (for example the "
               "Debian package firefox-esr or chromium) and make it the desktop's "
               "default, then try Display Details again.")
        .arg(QString::fromStdString(url), QString::fromStdString(reason))
        .toStdString();
}

platform::UrlOpener DesktopUrlOpener(QObject* owner) {
    return [owner](const std::string& url) {
        auto* process = new QProcess(owner);
        process->setProgram(QString::fromLatin1(kOpener));
        process->setArguments({QString::fromStdString(url)});
        process->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, url](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) {
                                 const QString reason =
                                     QStringLiteral("%1 cannot be started: %2")
                                         .arg(QString::fromLatin1(kOpener), process->errorString());
                                 platform::ShowMessage(quote::kErrorCaption,
                                                       NoBrowserText(url, reason.toStdString()));
                                 process->deleteLater();
                             }
                         });
        QObject::connect(process, &QProcess::finished, process,
                         [process, url](int exitCode, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || exitCode != 0) {
                                 platform::ShowMessage(
                                     quote::kErrorCaption,
                                     NoBrowserText(url, OpenerReason(*process, exitCode)));
                             }
                             process->deleteLater();
                         });
        process->start();
        return true;
    };
}

}  // namespace ui
