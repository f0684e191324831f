// Ticklane: the window, or with --print the headless listing.

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/HeadlessListing.h"
#include "app/Options.h"
#include "app/PrivateQuoteSite.h"
#include "app/UserFolder.h"
#include "platform/Browser.h"
#include "platform/MessageBox.h"
#include "platform/TerminationSignals.h"
#include "quote/PortfolioReader.h"
#include "quote/QuoteServer.h"
#include "ui/GuardedApplication.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"

using ui::TFormQuote;

namespace {

constexpr const char* kProgramName = "Ticklane";
constexpr const char* kDesktopName = "ticklane";
constexpr const char* kVersionText = "Ticklane 1.5";
constexpr int kExitNoDisplay = 1;
constexpr int kExitUserFolder = 1;
constexpr int kExitNoSite = 1;

bool HasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

bool EnterUserFolderBesideProgram() {
    std::string error;
    if (EnterUserFolder(QCoreApplication::applicationDirPath().toStdString(), &error)) {
        return true;
    }
    std::fprintf(stderr, "%s: cannot use the working folder %s: %s\n", kProgramName,
                 UserFolderPath().c_str(), error.c_str());
    return false;
}

// With --with-site and no quote site set, this session's own site; false when it cannot start.
bool StartPrivateSiteIfAsked(const app::Options& options, app::PrivateQuoteSite& site) {
    const char* setting = std::getenv(quote::kQuoteHostVariable);
    if (!options.withSite || options.quoteHost || (setting != nullptr && setting[0] != '\0')) {
        return true;
    }
    const std::optional<quote::QuoteServer> server =
        site.Start(QCoreApplication::applicationDirPath());
    if (!server) {
        std::fprintf(stderr, "%s: --with-site: %s\n", kProgramName, qPrintable(site.error()));
        return false;
    }
    quote::SetQuoteServerOverride(*server);
    return true;
}

platform::MessageAnswer ShowBox(QWidget* owner, const platform::MessageRequest& request) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), QMessageBox::NoButton, owner);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    if (request.buttons == platform::MessageButtons::OkCancel) {
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    }
    box.exec();
    return box.clickedButton() == ok ? platform::MessageAnswer::Ok
                                     : platform::MessageAnswer::Cancel;
}

// A termination signal closes the main window like its close button. A box on screen may be a
// load's window step; it goes first, and the closing waits until its step has returned, since
// closing joins that load.
void CloseForSignal(TFormQuote& form) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->hide();
        QTimer::singleShot(0, &form, [&form] { CloseForSignal(form); });
        return;
    }
    form.close();
    QCoreApplication::quit();
}

int RunWindow(int argc, char** argv, const app::Options& options) {
    ui::GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    // The installed desktop entry and its icon carry this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopName));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopName)));
    if (options.userFolder && !EnterUserFolderBesideProgram()) {
        return kExitUserFolder;
    }
    app::PrivateQuoteSite site;
    if (!StartPrivateSiteIfAsked(options, site)) {
        return kExitNoSite;
    }
    platform::SetUrlOpener([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    });

    TFormQuote form;
    platform::SetMessageHandler(
        [&form](const platform::MessageRequest& request) { return ShowBox(&form, request); });
    CreateStartupWindows(form);
    platform::OnTerminationSignals(&form, {SIGTERM, SIGINT, SIGHUP},
                                   [&form] { CloseForSignal(form); });
    form.show();
    if (options.load) {
        QTimer::singleShot(0, &form, &TFormQuote::BtnQuoteClick);
    }
    QApplication::exec();
    // The window has stopped and joined its loads when it closed; nothing runs any more.
    platform::SetMessageHandler({});
    return 0;
}

int RunListing(int argc, char** argv, const app::Options& options) {
    // A listing needs no widgets: the core application gives the program's folder and the
    // private site's process.
    QCoreApplication application(argc, argv);
    if (options.userFolder && !EnterUserFolderBesideProgram()) {
        return kExitUserFolder;
    }
    app::PrivateQuoteSite site;
    if (!StartPrivateSiteIfAsked(options, site)) {
        return kExitNoSite;
    }
    return RunHeadlessListing(ListingRequest{options.portfolio.value_or(quote::kDefaultPortfolio),
                                             options.realtime, options.format, options.alertsFile},
                              stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
    const app::ParsedOptions parsed =
        app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", kProgramName, parsed.error.c_str(), app::UsageText());
        return app::kExitUsage;
    }
    const app::Options& options = parsed.options;
    if (options.help) {
        std::fputs(app::UsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(kVersionText);
        return 0;
    }
    if (const char* setting = std::getenv(quote::kQuoteHostVariable);
        !options.quoteHost && setting != nullptr && !quote::ParseQuoteServer(setting)) {
        // Said once at start, so that a mistyped setting is not mistaken for a dead site.
        std::fprintf(stderr, "%s: ignoring %s=\"%s\": expected HOST or HOST:PORT; asking %s\n",
                     kProgramName, quote::kQuoteHostVariable, setting, quote::kDefaultQuoteHost);
    }
    if (options.quoteHost) {
        const std::optional<quote::QuoteServer> server =
            quote::ParseQuoteServer(*options.quoteHost);
        if (!server) {
            std::fprintf(stderr, "%s: bad --quote-host value \"%s\": expected HOST or HOST:PORT\n",
                         kProgramName, options.quoteHost->c_str());
            return app::kExitUsage;
        }
        quote::SetQuoteServerOverride(*server);
    }

    if (options.print) {
        return RunListing(argc, argv, options);
    }
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "%s needs a display (X11 or Wayland) to open its window.\n"
                     "Without one, use \"Ticklane --print [PORTFOLIO]\" for a listing of the "
                     "quotes.\n",
                     kProgramName);
        return kExitNoDisplay;
    }
    return RunWindow(argc, argv, options);
}
