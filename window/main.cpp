// ticklane-window: the window of Ticklane, with the widget application, the main window and its
// start-up boxes. Ticklane hands over to it with the same arguments when it opens the window.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/Options.h"
#include "app/StartSteps.h"
#include "app/UserFolder.h"
#include "platform/Browser.h"
#include "platform/ExitStatus.h"
#include "platform/MessageBox.h"
#include "platform/SecretServiceStore.h"
#include "platform/TerminationSignals.h"
#include "quote/QuoteServer.h"
#include "quote/SourceKeyRing.h"
#include "ui/BrowserOpener.h"
#include "ui/GuardedApplication.h"
#include "ui/Tickform.h"

using ui::TFormQuote;

namespace {

constexpr const char* kDesktopName = "ticklane";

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

// The window's icon is looked up in the icon theme once the window has first been painted: the
// lookup reads the theme's folders, which the first paint need not wait for.
class IconAfterFirstPaint : public QObject {
  public:
    explicit IconAfterFirstPaint(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [] {
                    QApplication::setWindowIcon(
                        QIcon::fromTheme(QString::fromLatin1(kDesktopName)));
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Ticklane has checked the command line before handing over; this program reads it again
    // for itself, and says so plainly when it is started by hand with a bad one.
    const platform::Result<app::Options> parsed =
        app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n\n%s", app::kProgramName, parsed.error().c_str(),
                     app::UsageText());
        return platform::ToInt(platform::ExitStatus::Misuse);
    }
    const app::Options& options = parsed.value();
    if (options.quoteHost) {
        const std::optional<quote::QuoteServer> server =
            quote::ParseQuoteServer(*options.quoteHost);
        if (!server) {
            std::fprintf(stderr, "%s: bad --quote-host value \"%s\": expected HOST or HOST:PORT\n",
                         app::kProgramName, options.quoteHost->c_str());
            return platform::ToInt(platform::ExitStatus::Misuse);
        }
        quote::SetQuoteServerOverride(*server);
    }

    ui::GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(app::kProgramName));
    // The installed desktop entry and its icon carry this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopName));
    std::error_code noFolder;
    const std::filesystem::path launchFolder = std::filesystem::current_path(noFolder);
    if (const platform::Status entered = app::EnterSessionFolder(options); !entered) {
        std::fprintf(stderr, "%s: %s\n", app::kProgramName, entered.error().c_str());
        return platform::ToInt(platform::ExitStatus::Failure);
    }
    // The keys of the keyed sources are read from the secret store only when a site needs them;
    // a site that does starts at the first load, once the store has answered, so the window
    // never waits for the store.
    platform::SecretServiceStore secretStore;
    quote::SourceKeyRing keys(&secretStore);
    app::PrivateQuoteSite site;
    const app::PrivateSitePlan plan = app::PlanPrivateSite(options);
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString siteProgram =
        QDir(programFolder).filePath(QString::fromLatin1(app::kQuoteSiteProgram));
    if (plan.UsesKeys()) {
        // Started later; a program that is not there is said now, as for any other site.
        if (const platform::Status startable = app::CheckPlannedSite(plan); !startable) {
            std::fprintf(stderr, "%s: %s\n", app::kProgramName, startable.error().c_str());
            return platform::ToInt(platform::ExitStatus::Failure);
        }
    } else if (plan.kind != app::PrivateSitePlan::Kind::None) {
        const platform::Result<quote::QuoteServer> server = app::StartPlannedSite(plan, site, {});
        if (!server) {
            std::fprintf(stderr, "%s: %s\n", app::kProgramName, server.error().c_str());
            return platform::ToInt(platform::ExitStatus::Failure);
        }
        quote::SetQuoteServerOverride(server.value());
    }
    TFormQuote form;
    platform::SetUrlOpener(ui::DesktopUrlOpener(&form));
    // "Quote Source...": the private site is stopped and started again with the chosen source.
    if (app::QuoteHostIsSet(options)) {
        const quote::QuoteServer& fixed = quote::CurrentQuoteServer();
        form.FixedQuoteHost = QString::fromStdString(fixed.host + ":" + std::to_string(fixed.port));
    }
    form.SwitchQuoteSource = [&site, &keys, programFolder](const std::string& choice) {
        return site.Switch(programFolder, choice, keys.Keys());
    };
    form.Keys = &keys;
    form.QuoteSiteProgram = siteProgram;
    if (plan.UsesKeys()) {
        form.StartSiteAfterKeys = [&site, &keys, plan] {
            return app::StartPlannedSite(plan, site, keys.Keys());
        };
    }
    platform::SetMessageHandler(
        [&form](const platform::MessageRequest& request) { return ShowBox(&form, request); });
    if (options.portfolio) {
        // A relative portfolio is a file of the folder the command was typed in: once the session
        // has moved to its user folder, the box names it by its full path.
        const std::string portfolio =
            options.userFolder ? FromFolderTypedIn(*options.portfolio, launchFolder.string())
                               : *options.portfolio;
        form.Portfolio->setText(QFile::decodeName(portfolio.c_str()));
    }
    platform::OnTerminationSignals(&form, {SIGTERM, SIGINT, SIGHUP},
                                   [&form] { CloseForSignal(form); });
    new IconAfterFirstPaint(form);
    form.show();
    if (options.load) {
        QTimer::singleShot(0, &form, &TFormQuote::BtnQuoteClick);
    }
    QApplication::exec();
    // The window has stopped and joined its loads when it closed; nothing runs any more.
    platform::SetMessageHandler({});
    platform::SetUrlOpener({});  // it starts its xdg-open under the window
    return platform::ToInt(platform::ExitStatus::Success);
}
