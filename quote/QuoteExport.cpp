#include "quote/QuoteExport.h"

#include "quote/ExportText.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace quote {
namespace {

constexpr const char* kDelayedCsvHeader = "Symbol,Time,Zone,Price,Change,%Change,Volume,Status";
// The real-time row shows a change with its percent, "+2.29 (1.03%)"; a spreadsheet gets them
// in two columns, as the JSON has them.
constexpr const char* kRtCsvHeader =
    "Symbol,Time,Trade,Change,%Change,After Hrs Chg,After Hrs %Chg,Bid,Ask,Status";
constexpr const char* kCsvLineEnd = "\r\n";

void AppendJsonNumber(std::string& out, const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) {
        out += "null";
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, *value);
    out.append(text, result.ptr);
}

// Writes "name": value pairs with the commas between them.
class JsonObject {
  public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    void String(const char* name, std::string_view value) {
        Name(name);
        AppendJsonString(out_, value);
    }
    void Number(const char* name, const std::optional<double>& value) {
        Name(name);
        AppendJsonNumber(out_, value);
    }
    void Bool(const char* name, bool value) {
        Name(name);
        out_ += value ? "true" : "false";
    }
    // The caller writes the value.
    void Name(const char* name) {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
        AppendJsonString(out_, name);
        out_ += ':';
    }
    void End() { out_ += '}'; }

  private:
    std::string& out_;
    bool first_ = true;
};

void AppendHead(std::string& out, JsonObject& object, const char* tab, const LoadSource& source) {
    object.String("tab", tab);
    object.String("loadTime", source.loadTime);
    object.String("sourceHost", source.host);
    object.Name("source");
    out += SourceJson(source);
}

void AppendAlerts(std::string& out, JsonObject& object, const std::vector<std::string>* alerts) {
    if (alerts == nullptr) {
        return;
    }
    object.Name("alerts");
    out += '[';
    for (size_t i = 0; i < alerts->size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJsonString(out, (*alerts)[i]);
    }
    out += ']';
}

// A figure the site did not give is an empty field: a spreadsheet then sees no number, rather
// than the text "N/A" in a column of numbers.
std::string_view Figure(std::string_view text) {
    return text == "N/A" ? std::string_view() : text;
}

// A change with its percent, "+2.29 (1.03%)", as two fields: "+2.29" and "+1.03%", the percent
// taking the change's sign as the delayed rows write it. A text of another form is the change
// alone; "N/A" is no figure at all.
struct ChangeAndPercent {
    std::string change;
    std::string percent;
};

ChangeAndPercent SplitChange(std::string_view text) {
    const auto open = text.find(" (");
    if (open == std::string_view::npos || text.empty() || text.back() != ')') {
        return {std::string(Figure(text)), {}};
    }
    ChangeAndPercent pair{std::string(text.substr(0, open)),
                          std::string(text.substr(open + 2, text.size() - open - 3))};
    const char sign = pair.change.empty() ? ' ' : pair.change.front();
    if ((sign == '+' || sign == '-') && !pair.percent.empty() && pair.percent.front() != '+' &&
        pair.percent.front() != '-') {
        pair.percent.insert(pair.percent.begin(), sign);
    }
    return pair;
}

// The CSV of either tab: the header, then per row the symbol, the fields `fields` gives for a row
// with figures, and the status; a row without figures leaves its fields empty.
template <typename Row, typename Fields>
std::string RowsCsv(const char* header, const std::vector<Row>& rows, Fields fields) {
    std::string out = header;
    out += kCsvLineEnd;
    for (const Row& row : rows) {
        const char* status = RowStatus(row.found, row.available, row.delisted);
        auto figures = fields(row);
        if (!row.found || !row.available) {
            figures.fill(std::string());
        }
        AppendCsvField(out, row.symbol);
        for (const std::string& figure : figures) {
            out += ',';
            AppendCsvField(out, figure);
        }
        out += ',';
        AppendCsvField(out, status);
        out += kCsvLineEnd;
    }
    return out;
}

// The JSON object of either tab: the head, "rows" (each with its symbol and whether it was
// found; a found row says whether it is available, and one with figures gets what `figures`
// writes and whether it is stale), the counts when given, and the alerts when asked for.
template <typename Row, typename Figures>
std::string RowsJson(const char* tab, const std::vector<Row>& rows, const MoveCounts* counts,
                     const LoadSource& source, const std::vector<std::string>* alerts,
                     Figures figures) {
    std::string out;
    JsonObject object(out);
    AppendHead(out, object, tab, source);
    object.Name("rows");
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const Row& row = rows[i];
        JsonObject item(out);
        item.String("symbol", row.symbol);
        item.Bool("found", row.found);
        if (row.found) {
            item.Bool("available", row.available);
        }
        if (row.found && row.available) {
            figures(item, row);
            item.Bool("stale", row.stale);
        }
        item.End();
    }
    out += ']';
    if (counts != nullptr) {
        object.Name("counts");
        JsonObject countsObject(out);
        countsObject.Number("advancers", counts->advancers);
        countsObject.Number("decliners", counts->decliners);
        countsObject.Number("unchanged", counts->unchanged);
        countsObject.End();
    }
    AppendAlerts(out, object, alerts);
    object.End();
    out += '\n';
    return out;
}

}  // namespace

std::string DelayedCsv(const std::vector<DelayedFields>& rows) {
    return RowsCsv(kDelayedCsvHeader, rows, [](const DelayedFields& row) {
        return std::array<std::string, 6>{row.time,
                                          row.zone,
                                          std::string(Figure(row.price)),
                                          std::string(Figure(row.change)),
                                          std::string(Figure(row.percentChange)),
                                          std::string(Figure(row.volume))};
    });
}

std::string RtCsv(const std::vector<RtFields>& rows) {
    return RowsCsv(kRtCsvHeader, rows, [](const RtFields& row) {
        ChangeAndPercent change = SplitChange(row.change);
        ChangeAndPercent afterHours = SplitChange(row.afterHours);
        return std::array<std::string, 8>{row.time,
                                          std::string(Figure(row.trade)),
                                          std::move(change.change),
                                          std::move(change.percent),
                                          std::move(afterHours.change),
                                          std::move(afterHours.percent),
                                          std::string(Figure(row.bid)),
                                          std::string(Figure(row.ask))};
    });
}

std::string DelayedJson(const std::vector<DelayedFields>& rows, const MoveCounts& counts,
                        const LoadSource& source, const std::vector<std::string>* alerts) {
    return RowsJson("delayed", rows, &counts, source, alerts,
                    [](JsonObject& item, const DelayedFields& row) {
                        const DelayedFigures figures = FiguresOf(row);
                        item.String("time", row.time);
                        item.String("zone", row.zone);
                        item.Number("price", figures.price);
                        item.Number("change", figures.change);
                        item.Number("percentChange", figures.percentChange);
                        item.Number("volume", figures.volume);
                    });
}

std::string RtJson(const std::vector<RtFields>& rows, const LoadSource& source,
                   const std::vector<std::string>* alerts) {
    return RowsJson("realtime", rows, nullptr, source, alerts,
                    [](JsonObject& item, const RtFields& row) {
                        const RtFigures figures = FiguresOf(row);
                        item.String("time", row.time);
                        item.Number("trade", figures.trade);
                        item.Number("change", figures.change);
                        item.Number("percentChange", figures.percentChange);
                        item.Number("afterHoursChange", figures.afterHours);
                        item.Number("afterHoursPercentChange", figures.afterHoursPercent);
                        item.Number("bid", figures.bid);
                        item.Number("ask", figures.ask);
                    });
}

std::string SourceJson(const LoadSource& source) {
    std::string out;
    JsonObject stated(out);
    stated.String("kind", SourceKindName(source.kind));
    stated.String("name", source.name);
    if (source.trouble.empty()) {
        stated.Name("trouble");
        out += "null";
    } else {
        stated.String("trouble", source.trouble);
    }
    stated.End();
    return out;
}

std::string CurrentIsoTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace quote
