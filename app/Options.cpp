#include "app/Options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>

#include "quote/Currency.h"

namespace app {
namespace {

constexpr const char* kUsageText =
    "Usage: Ticklane [OPTIONS] [PORTFOLIO]\n"
    "       Ticklane --print [--realtime] [PORTFOLIO]\n"
    "       Ticklane --print --holdings [--holdings-currency CCY] [PORTFOLIO]\n"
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
    "                            default), live (live prices) or csv:FILE\n"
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
    "  --holdings-currency CCY   with --holdings: the currency of the totals (an ISO code\n"
    "                            such as USD or EUR; default: the one chosen in Options,\n"
    "                            else the currency most of the portfolio is quoted in)\n"
    "  --user-folder             work in ~/.local/share/Ticklane (made on first use)\n"
    "  --load                    load the Quotes tab's portfolio as soon as the window\n"
    "                            opens\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n";

// What an option that needs a value says when it has none.
struct ValueHint {
    const char* option;
    const char* text;
};
constexpr ValueHint kValueHints[] = {
    {"quote-host", "--quote-host needs a value, HOST or HOST:PORT"},
    {"format", "--format needs a value: text, csv or json"},
    {"site-source", "--site-source needs a value: simulated, live or csv:FILE"},
    {"alerts", "--alerts needs a file"},
    {"holdings-currency", "--holdings-currency needs a currency code such as USD or EUR"},
};

// An unknown option named as it was typed, with its dashes.
std::string UnknownOptionText(const QString& name, const QStringList& args) {
    QString typed = QStringLiteral("--") + name;
    for (const QString& arg : args) {
        const QString head = arg.section(QLatin1Char('='), 0, 0);
        if (arg.startsWith(QLatin1Char('-')) &&
            head.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1) == name) {
            typed = head;
            break;
        }
    }
    return "unknown option " + typed.toStdString();
}

// Why the parser refused the command line, from what it found rather than from its message: an
// unknown option, else the last option it read, which lacked its value or had one it takes not.
std::string ParseFailure(const QCommandLineParser& parser, const QStringList& args,
                         const QList<QCommandLineOption>& options) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        return UnknownOptionText(unknown.first(), args);
    }
    const QStringList found = parser.optionNames();
    if (found.isEmpty()) {
        return parser.errorText().toStdString();
    }
    const QString& name = found.constLast();
    for (const ValueHint& hint : kValueHints) {
        if (name == QLatin1String(hint.option)) {
            return hint.text;
        }
    }
    for (const QCommandLineOption& option : options) {
        if (option.names().contains(name) && option.valueName().isEmpty()) {
            return "--" + option.names().constLast().toStdString() + " takes no value";
        }
    }
    return parser.errorText().toStdString();
}

// The options that go only with others; null when every option is in its place.
const char* MisplacedOption(const Options& options, bool formatSet) {
    if (options.holdings && (!options.print || options.realtime)) {
        return "--holdings goes with --print, without --realtime";
    }
    if (options.holdingsCurrency && !options.holdings) {
        return "--holdings-currency goes with --print --holdings";
    }
    if (!options.print && (formatSet || options.alertsFile)) {
        return "--format and --alerts go with --print";
    }
    if (!options.print && options.realtime) {
        return "--realtime goes with --print";
    }
    return nullptr;
}

}  // namespace

const char* UsageText() {
    return kUsageText;
}

platform::Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
    using Parsed = platform::Result<Options>;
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
    const QCommandLineOption holdingsCurrency(QStringLiteral("holdings-currency"), QString(),
                                              QStringLiteral("CCY"));
    const QList<QCommandLineOption> all{
        print,  realtime, load,     userFolder, withSite,        help, version, quoteHost,
        format, alerts,   holdings, siteSource, holdingsCurrency};
    parser.addOptions(all);
    parser.addPositionalArgument(QStringLiteral("PORTFOLIO"), QString());

    QStringList args{QStringLiteral("Ticklane")};
    for (const std::string& argument : arguments) {
        args << QString::fromLocal8Bit(argument);
    }
    if (!parser.parse(args)) {
        return Parsed::Fail(ParseFailure(parser, args, all));
    }

    Options options;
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
            return Parsed::Fail("bad --format value \"" + parser.value(format).toStdString() +
                                "\": expected text, csv or json");
        }
        options.format = *chosen;
    }
    if (parser.isSet(alerts)) {
        options.alertsFile = parser.value(alerts).toLocal8Bit().toStdString();
    }
    options.holdings = parser.isSet(holdings);
    if (parser.isSet(holdingsCurrency)) {
        const std::string typed = parser.value(holdingsCurrency).toStdString();
        if (!quote::TypedCurrencyUnit(typed)) {
            return Parsed::Fail("bad --holdings-currency value \"" + typed +
                                "\": expected a currency code such as USD or EUR");
        }
        options.holdingsCurrency = typed;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        return Parsed::Fail("only one portfolio may be given");
    }
    if (!positional.isEmpty()) {
        options.portfolio = positional.first().toLocal8Bit().toStdString();
    }
    if (const char* misplaced = MisplacedOption(options, parser.isSet(format))) {
        return Parsed::Fail(misplaced);
    }
    return Parsed::Ok(std::move(options));
}

}  // namespace app
