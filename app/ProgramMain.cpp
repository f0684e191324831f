// Ticklane's command line: the headless listing, --help and --version, the checks of the quote
// host, or the hand-over to the window program beside it. A library the launcher loads when the
// command line asks for more than the window, so that opening the window loads no Qt twice.

#include <QCoreApplication>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/HeadlessListing.h"
#include "app/Options.h"
#include "app/PrivateQuoteSite.h"
#include "app/ProgramMain.h"
#include "app/StartSteps.h"
#include "app/UserFolder.h"
#include "platform/ExitStatus.h"
#include "platform/Result.h"
#include "quote/PortfolioReader.h"
#include "quote/QuoteServer.h"

using app::kProgramName;

namespace {

using platform::ExitStatus;
using platform::ToInt;

constexpr const char* kVersionText = "Ticklane 1.5";

ExitStatus RunListing(int argc, char** argv, const app::Options& options) {
    // A listing needs no widgets: the core application gives the program's folder and the
    // private site's process.
    QCoreApplication application(argc, argv);
    // Files named on the command line are where the user typed the command, also when
    // --user-folder moves the working folder; the default portfolio is the user folder's.
    std::error_code noFolder;
    const std::string typedIn = std::filesystem::current_path(noFolder).string();
    ListingRequest request{options.portfolio.value_or(quote::kDefaultPortfolio), options.realtime,
                           options.format, options.alertsFile};
    request.holdings = options.holdings;
    request.holdingsCurrency = options.holdingsCurrency;
    if (options.userFolder) {
        if (options.portfolio) {
            request.portfolio = FromFolderTypedIn(*options.portfolio, typedIn);
        }
        if (options.alertsFile) {
            request.alertsFile = FromFolderTypedIn(*options.alertsFile, typedIn);
        }
    }
    app::PrivateQuoteSite site;
    if (const platform::Status started = app::StartSession(options, site); !started) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, started.error().c_str());
        return ExitStatus::Failure;
    }
    return RunHeadlessListing(request, stdout, stderr);
}

// Replaces this process with the window program, which reads the same arguments. The program is
// found by full path beside this one's file: never in the working folder or a search path.
int RunWindow(char** argv) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "%s: cannot find the program's folder: %s\n", kProgramName,
                     error.message().c_str());
        return ToInt(ExitStatus::Failure);
    }
    const std::filesystem::path window = program.parent_path() / app::kWindowProgramName;
    std::fflush(nullptr);  // what this process wrote is not lost with it
    ::execv(window.c_str(), argv);
    std::fprintf(stderr, "%s: cannot start the window program %s: %s\n", kProgramName,
                 window.c_str(), std::strerror(errno));
    return ToInt(ExitStatus::Failure);
}

}  // namespace

int TicklaneProgramMain(int argc, char** argv) {
    const platform::Result<app::Options> parsed =
        app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n\n%s", kProgramName, parsed.error().c_str(),
                     app::UsageText());
        return ToInt(ExitStatus::Misuse);
    }
    const app::Options& options = parsed.value();
    if (options.help) {
        std::fputs(app::UsageText(), stdout);
        return ToInt(ExitStatus::Success);
    }
    if (options.version) {
        std::puts(kVersionText);
        return ToInt(ExitStatus::Success);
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
            return ToInt(ExitStatus::Misuse);
        }
        quote::SetQuoteServerOverride(*server);
    }

    if (options.print) {
        return ToInt(RunListing(argc, argv, options));
    }
    if (!app::HasDisplay()) {
        // The hint names the command as the user started it ("ticklane" when installed).
        const std::string command =
            argc > 0 ? std::filesystem::path(argv[0]).filename().string() : kProgramName;
        std::fprintf(stderr,
                     "%s needs a display (X11 or Wayland) to open its window.\n"
                     "Without one, use \"%s --print [PORTFOLIO]\" for a listing of the "
                     "quotes.\n",
                     kProgramName, command.c_str());
        return ToInt(ExitStatus::Failure);
    }
    return RunWindow(argv);
}
