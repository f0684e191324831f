#include "quote/SourceReport.h"

#include <algorithm>
#include <string_view>

namespace quote {
namespace {

constexpr const char* kHowToGetQuotes =
    " To get quotes: start Ticklane with --with-site, choose Options > Quote Source..., or set "
    "TICKLANE_QUOTE_HOST to a quote site that runs.";

}  // namespace

void AddPageStatement(SourceReport& report, const SourceStatement& statement) {
    ++report.pages;
    if (statement.kind == SourceKind::Unknown) {
        return;
    }
    report.source.kind = statement.kind;
    report.source.name = statement.name;
    if (!statement.trouble.empty()) {
        report.trouble = statement.trouble;
    }
    report.unavailable.insert(statement.unavailable.begin(), statement.unavailable.end());
    report.delisted.insert(statement.delisted.begin(), statement.delisted.end());
    report.cached += statement.cached;
}

void AddQuotedPage(SourceReport& report, const std::string& pageName) {
    constexpr std::string_view kSeparator = ", ";
    std::string_view rest = pageName;
    while (!rest.empty()) {
        const size_t end = rest.find(kSeparator);
        const std::string name(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        if (!name.empty() && std::find(report.quotedBy.begin(), report.quotedBy.end(), name) ==
                                 report.quotedBy.end()) {
            report.quotedBy.push_back(name);
        }
    }
}

void NameByQuotedPages(SourceReport& report) {
    if (report.quotedBy.empty()) {
        return;
    }
    std::string name;
    for (const std::string& source : report.quotedBy) {
        name.append(name.empty() ? "" : ", ").append(source);
    }
    report.source.name = name;
}

std::string SourceLabel(const SourceReport& report) {
    switch (report.source.kind) {
        case SourceKind::Simulated:
            return report.source.name + " (not real prices)";
        case SourceKind::Live:
            return "Live prices: " + report.source.name;
        case SourceKind::File:
            return "Prices from " + report.source.name;
        case SourceKind::Unknown:
            break;
    }
    return "Quote site " + report.site + " (unknown source)";
}

std::string SourceTitle(const std::string& programName, const SourceReport& report) {
    return programName + " - " + SourceLabel(report);
}

bool NoQuoteBecauseSourceFailed(const SourceReport& report) {
    return report.quotedRows == 0 && !report.trouble.empty() && !report.unavailable.empty();
}

std::string SourceTroubleText(const SourceReport& report) {
    if (!report.unreachable.empty()) {
        return report.unreachable;
    }
    if (report.trouble.empty() && report.unavailable.empty()) {
        return {};
    }
    const std::string reason =
        report.trouble.empty() ? "the source did not answer" : report.trouble;
    if (NoQuoteBecauseSourceFailed(report) && report.source.kind == SourceKind::Live) {
        return "Live prices unavailable: " + reason;
    }
    std::string text = reason;
    std::string counts;
    if (!report.unavailable.empty()) {
        counts = std::to_string(report.unavailable.size()) + " unavailable";
    }
    if (report.cached > 0) {
        counts += (counts.empty() ? "" : ", ") + std::to_string(report.cached) + " from the cache";
    }
    if (!counts.empty()) {
        text += " (" + counts + ")";
    }
    return text;
}

std::string NothingListeningText(const std::string& site) {
    return "No quote site answers at " + site + "." + kHowToGetQuotes;
}

std::string HostLookupFailedText(const std::string& host) {
    return "Cannot look up the quote site host " + host + "." + kHowToGetQuotes;
}

std::string SiteSilentText(const std::string& site) {
    return "The quote site at " + site + " sent nothing.";
}

}  // namespace quote
