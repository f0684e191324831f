// Ticklane: the window, or with --print the headless listing.

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/Browser.h"
#include "platform/MessageBox.h"
#include "quote/QuoteServer.h"
#include "ui/GuardedApplication.h"
#include "ui/HeadlessListing.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"
#include "ui/UserFolder.h"

using ui::CreateStartupWindows;
using ui::GuardedApplication;
using ui::TFormQuote;

namespace {

constexpr const char* kProgramName = "Ticklane";
constexpr const char* kDesktopName = "ticklane";
constexpr const char* kVersionText = "Ticklane 1.5";
constexpr const char* kDefaultPortfolio = "input.txt";
constexpr int kExitUsage = 2;
// Shares status 1 with a refused working folder, so a script can tell the two apart only by the
// text on stderr.
constexpr int kExitNoDisplay = 1;
constexpr int kExitUserFolder = 1;

constexpr const char* kUsageText =
    "Usage: Ticklane [--quote-host HOST[:PORT]] [--print [--realtime] [PORTFOLIO]]\n"
    "                [--user-folder] [--load] [--help] [--version]\n"
    "\n"
    "Shows delayed and real-time stock quotes for the symbols of a portfolio file\n"
    "(one symbol per line; \"input.txt\" in the current folder by default).\n"
    "\n"
    "  --quote-host HOST[:PORT]  the quote site to ask (default: $TICKLANE_QUOTE_HOST,\n"
    "                            else localhost:8080; port 80 when none is given)\n"
    "  --print [PORTFOLIO]       load the portfolio's delayed quotes without a window and\n"
    "                            print one row per line, then the advancer, decliner and\n"
    "                            unchanged counts; exit status 1 when the load fails\n"
    "  --realtime                with --print: the real-time quotes instead\n"
    "  --user-folder             work in ~/.local/share/Ticklane (made on first use)\n"
    "  --load                    start a delayed load as soon as the window opens\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n";

struct Options {
    bool print = false;
    bool realtime = false;
    bool load = false;
    bool userFolder = false;
    bool help = false;
    bool version = false;
    // Optional, so that a value not given differs from an empty one: "--quote-host=" stores an
    // empty string, which main still parses instead of falling back to the environment.
    std::optional<std::string> quoteHost;
    std::optional<std::string> portfolio;
};

// Parses the command line; on a mistake returns false with the reason.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--print") {
            options.print = true;
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--load") {
            options.load = true;
        } else if (arg == "--user-folder") {
            options.userFolder = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--quote-host") {
            // The next argument is taken as the value whatever it looks like: in "--quote-host
            // --print" the host becomes "--print" and the listing is not switched on. A repeated
            // option overwrites the earlier value.
            if (i + 1 >= argc) {
                error = "--quote-host needs a value, HOST or HOST:PORT";
                return false;
            }
            options.quoteHost = argv[++i];
        } else if (arg.rfind("--quote-host=", 0) == 0) {
            // The prefix is 13 characters long, so "--quote-host=box:81" leaves "box:81".
            options.quoteHost = arg.substr(std::strlen("--quote-host="));
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (!options.portfolio) {
            options.portfolio = arg;
        } else {
            error = "only one portfolio may be given";
            return false;
        }
    }
    // Checked after the loop so that the order of arguments does not matter: "input.txt --print"
    // is as good as "--print input.txt".
    if (!options.print && (options.portfolio || options.realtime)) {
        error = "a portfolio and --realtime go with --print";
        return false;
    }
    return true;
}

// Asked before the QApplication is made, because Qt aborts the process when it cannot connect to a
// display. QT_QPA_PLATFORM counts as well, since it can name a platform that needs no display
// server, such as offscreen. A variable set to an empty string counts as unset.
bool HasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

// Needs a living application object, because applicationDirPath depends on one; both callers
// construct theirs first. On failure the reason is already printed, and the caller just returns
// its exit status.
bool EnterUserFolderBesideProgram() {
    std::string error;
    if (EnterUserFolder(QCoreApplication::applicationDirPath().toStdString(), &error)) {
        return true;
    }
    std::fprintf(stderr, "%s: cannot use the working folder %s: %s\n", kProgramName,
                 UserFolderPath().c_str(), error.c_str());
    return false;
}

// Blocks in a nested event loop until the user answers. With OK alone, Escape counts as OK,
// because Qt makes a single button the escape button; with both buttons, Escape or closing the box
// gives Cancel.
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

// A termination signal closes the main window like its close button: the handler only writes
// to a pipe, and the window thread does the closing.
int terminatePipe[2] = {-1, -1};

// Runs in signal context, where Qt calls and memory allocation are not allowed but write is. If
// the pipe is full the byte is dropped without harm, since the unread ones already wake the window
// thread.
void OnTerminateSignal(int) {
    const char byte = 1;
    const ssize_t written = write(terminatePipe[1], &byte, 1);
    (void)written;
}

void CloseOnTerminateSignal(TFormQuote& form) {
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and the draining loop
    // below ends when the pipe is empty. If no pipe can be made, the signals keep the action they
    // had.
    if (pipe2(terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(terminatePipe[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
        char bytes[16];
        // Empties the pipe, or the notifier would fire again at once; several signals in a row
        // thus lead to one closing.
        while (read(terminatePipe[0], bytes, sizeof bytes) > 0) {
        }
        form.close();
        // Closing the form ends the event loop by itself only when no other window is left open,
        // hence the explicit quit.
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where the system allows it, instead of
    // failing with EINTR. The handler is installed last, when the pipe it writes to exists.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int RunWindow(int argc, char** argv, const Options& options) {
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    // The installed desktop entry and its icon carry this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopName));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopName)));
    // Done before the form is built, so a folder that cannot be used ends the program without a
    // window appearing.
    if (options.userFolder && !EnterUserFolderBesideProgram()) {
        return kExitUserFolder;
    }
    platform::SetUrlOpener([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    });

    TFormQuote form;
    // The handler keeps a reference to the form, which stays valid because this function never
    // returns once the form exists.
    platform::SetMessageHandler(
        [&form](const platform::MessageRequest& request) { return ShowBox(&form, request); });
    CreateStartupWindows(form);
    CloseOnTerminateSignal(form);
    form.show();
    if (options.load) {
        // A zero timer fires once the event loop runs, so the load starts inside exec, after the
        // window has been shown, by the same method as the button's click.
        QTimer::singleShot(0, &form, &TFormQuote::BtnQuoteClick);
    }
    app.exec();

    // Loads may still be running and waiting for the window thread: end here, at once, with
    // everything written so far on disk, instead of tearing the window down under them.
    std::fflush(nullptr);
    // Skips the destructors of the form and the application as well as atexit handlers, so work
    // that must happen at exit cannot be put there. It does not flush stdio either, hence the
    // fflush before it. The status is 0 whatever exec returned.
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    // Parsing comes first, so a mistake anywhere on the line wins over --help and --version.
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n\n%s", kProgramName, error.c_str(), kUsageText);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (options.version) {
        std::puts(kVersionText);
        return 0;
    }
    // The variable is checked only when no --quote-host replaces it. A bad value here is a warning
    // and the program goes on, while a bad option value below ends it with status 2.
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
            return kExitUsage;
        }
        // Set before the two modes part, so it is in place for the listing and the window alike.
        quote::SetQuoteServerOverride(*server);
    }

    // Comes before the display check: a QCoreApplication needs no display, so the listing also
    // works over a plain terminal or from a script.
    if (options.print) {
        QCoreApplication app(argc, argv);
        if (options.userFolder && !EnterUserFolderBesideProgram()) {
            return kExitUserFolder;
        }
        // The listing's result becomes the exit status. The default name is handed over after the
        // user folder has been entered.
        return RunHeadlessListing(options.portfolio.value_or(kDefaultPortfolio), options.realtime);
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
