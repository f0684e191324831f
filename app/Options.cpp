#include "app/Options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace app {
namespace {

constexpr const char* kUsageText =
    "Usage: Ticklane [OPTIONS] [PORTFOLIO]\n"
    "       Ticklane --print [--realtime] [PORTFOLIO]\n"
    "       Ticklane --print --holdings [PORTFOLIO]\n"
    "\n"
    "Shows delayed and real-time stock quotes for the symbols of a portfolio file\n"
    "(one symbol per line; \"input.txt\" in the current folder by default). The window\n"
    "opens with PORTFOLIO in the Quotes tab's portfolio box (--load loads it at once);\n"
    "a relative PORTFOLIO names a file in the folder the command was typed in.\n"
    "\n"
    "Options:\n"
    "  --quote-host HOST[:PORT]  the quote site to ask (default: $TICKLANE_QUOTE_HOST,\n"
    "                            else localhost:8080; port 80 when none is given)\n"
    "  --with-site               when no quote site is set, start the quotesite beside\n"
    "                            this program on a free local port for this session\n"
    "  --site-source SOURCE      with --with-site: the site's source, simulated (the\n"
    "                            default), stooq (live prices) or csv:FILE\n"
    "  --print [PORTFOLIO]       load the portfolio's delayed quotes without a window and\n"
    "                            print one row per line, then the advancer, decliner and\n"
    "                            unchanged counts; exit status 1 when the load fails\n"
    "  --realtime                with --print: the real-time quotes instead\n"
    "  --format text|csv|json    with --print: the rows as text (the default), CSV with a\n"
    "                            header row, or one JSON object\n"
    "  --alerts FILE             with --print: check the price alert rules of FILE against\n"
    "                            the rows and print each firing one after them; exit status\n"
    "                            3 when one fired\n"
    "  --holdings                with --print: the holdings of PORTFOLIO_holdings.txt priced\n"
    "                            by the delayed quotes, with their totals; exit status 2\n"
    "                            when that file cannot be read\n"
    "  --user-folder             work in ~/.local/share/Ticklane (made on first use)\n"
    "  --load                    load the Quotes tab's portfolio as soon as the window\n"
    "                            opens\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n";

}  // namespace

const char* UsageText() {
    return kUsageText;
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption print(QStringLiteral("print"));
    const QCommandLineOption realtime(QStringLiteral("realtime"));
    const QCommandLineOption load(QStringLiteral("load"));
    const QCommandLineOption userFolder(QStringLiteral("user-folder"));
    const QCommandLineOption withSite(QStringLiteral("with-site"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption quoteHost(QStringLiteral("quote-host"), QString(),
                                       QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption format(QStringLiteral("format"), QString(),
                                    QStringLiteral("text|csv|json"));
    const QCommandLineOption alerts(QStringLiteral("alerts"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption holdings(QStringLiteral("holdings"));
    const QCommandLineOption siteSource(QStringLiteral("site-source"), QString(),
                                        QStringLiteral("SOURCE"));
    parser.addOptions({print, realtime, load, userFolder, withSite, help, version, quoteHost,
                       format, alerts, holdings, siteSource});
    parser.addPositionalArgument(QStringLiteral("PORTFOLIO"), QString());

    QStringList args{QStringLiteral("Ticklane")};
    for (const std::string& argument : arguments) {
        args << QString::fromLocal8Bit(argument);
    }
    ParsedOptions parsed;
    if (!parser.parse(args)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Named as it was typed, with its dashes.
            const QString& name = unknown.first();
            QString typed = QStringLiteral("--") + name;
            for (const QString& arg : args) {
                if (arg.startsWith(QLatin1Char('-')) &&
                    arg.section(QLatin1Char('='), 0, 0)
                            .mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1) == name) {
                    typed = arg.section(QLatin1Char('='), 0, 0);
                    break;
                }
            }
            parsed.error = "unknown option " + typed.toStdString();
        } else if (parser.errorText().contains(QStringLiteral("quote-host"))) {
            parsed.error = "--quote-host needs a value, HOST or HOST:PORT";
        } else if (parser.errorText().contains(QStringLiteral("format"))) {
            parsed.error = "--format needs a value: text, csv or json";
        } else if (parser.errorText().contains(QStringLiteral("site-source"))) {
            parsed.error = "--site-source needs a value: simulated, stooq or csv:FILE";
        } else if (parser.errorText().contains(QStringLiteral("alerts"))) {
            parsed.error = "--alerts needs a file";
        } else {
            parsed.error = parser.errorText().toStdString();
        }
        return parsed;
    }

    Options& options = parsed.options;
    options.print = parser.isSet(print);
    options.realtime = parser.isSet(realtime);
    options.load = parser.isSet(load);
    options.userFolder = parser.isSet(userFolder);
    options.withSite = parser.isSet(withSite);
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    if (parser.isSet(siteSource)) {
        // The last one counts, so a choice typed after the launcher's default wins.
        options.siteSource = parser.values(siteSource).constLast().toLocal8Bit().toStdString();
    }
    if (parser.isSet(quoteHost)) {
        options.quoteHost = parser.value(quoteHost).toLocal8Bit().toStdString();
    }
    if (parser.isSet(format)) {
        const std::optional<quote::ListingFormat> chosen =
            quote::ParseListingFormat(parser.value(format).toStdString());
        if (!chosen) {
            parsed.error = "bad --format value \"" + parser.value(format).toStdString() +
                           "\": expected text, csv or json";
            return parsed;
        }
        options.format = *chosen;
    }
    if (parser.isSet(alerts)) {
        options.alertsFile = parser.value(alerts).toLocal8Bit().toStdString();
    }
    options.holdings = parser.isSet(holdings);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        parsed.error = "only one portfolio may be given";
        return parsed;
    }
    if (!positional.isEmpty()) {
        options.portfolio = positional.first().toLocal8Bit().toStdString();
    }
    if (!options.print && options.realtime) {
        parsed.error = "--realtime goes with --print";
    }
    if (!options.print && (parser.isSet(format) || options.alertsFile)) {
        parsed.error = "--format and --alerts go with --print";
    }
    if (options.holdings && (!options.print || options.realtime)) {
        parsed.error = "--holdings goes with --print, without --realtime";
    }
    return parsed;
}

}  // namespace app
