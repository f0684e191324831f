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

void AppendJsonNumber(std::string& out, const std::optional<Decimal>& value) {
    out += value ? value->Text() : "null";
}

// Writes "name": value pairs with the commas between them.
class JsonObject {
  public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    void String(const char* name, std::string_view value) {
        Name(name);
        AppendJsonString(out_, value);
    }
    void Number(const char* name, const std::optional<Decimal>& value) {
        Name(name);
        AppendJsonNumber(out_, value);
    }
    void Number(const char* name, int value) {
        Name(name);
        out_ += std::to_string(value);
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
    // A null pointer leaves the member out altogether, while an empty list writes "alerts":[],
    // which tells that alerts were asked for and none fired.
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
std::string_view CsvFigure(std::string_view text) {
    return text == "N/A" ? std::string_view() : text;
}

// The CSV of either tab: the header, then per row the symbol, the fields `fields` gives for a row
// with figures, and the status; a row without figures leaves its fields empty.
template <typename Row, typename Fields>
std::string RowsCsv(const char* header, const std::vector<Row>& rows, Fields fields) {
    std::string out = header;
    out += kCsvLineEnd;
    for (const Row& row : rows) {
        const char* status = RowStatus(row);
        auto figures = fields(row);
        if (!row.HasFigures()) {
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
        item.Bool("found", row.Found());
        if (row.Found()) {
            item.Bool("available", row.HasFigures());
        }
        if (row.HasFigures()) {
            figures(item, row);
            item.Bool("stale", row.stale);
            // As the page stated it ("USD", "GBp"); null where it stated none.
            if (row.currency) {
                item.String("currency", *row.currency);
            } else {
                item.Name("currency");
                out += "null";
            }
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

std::string DelayedCsv(const std::vector<Quote>& rows) {
    return RowsCsv(kDelayedCsvHeader, rows, [](const Quote& row) {
        return std::array<std::string, 6>{row.time,
                                          row.zone,
                                          std::string(CsvFigure(row.price.text)),
                                          std::string(CsvFigure(row.change.text)),
                                          std::string(CsvFigure(row.percentChange.text)),
                                          std::string(CsvFigure(row.volume.text))};
    });
}

std::string RtCsv(const std::vector<Quote>& rows) {
    return RowsCsv(kRtCsvHeader, rows, [](const Quote& row) {
        return std::array<std::string, 8>{row.time,
                                          std::string(CsvFigure(row.price.text)),
                                          std::string(CsvFigure(row.change.text)),
                                          std::string(CsvFigure(row.percentChange.text)),
                                          std::string(CsvFigure(row.afterHours.text)),
                                          std::string(CsvFigure(row.afterHoursPercent.text)),
                                          std::string(CsvFigure(row.bid.text)),
                                          std::string(CsvFigure(row.ask.text))};
    });
}

std::string DelayedJson(const std::vector<Quote>& rows, const MoveCounts& counts,
                        const LoadSource& source, const std::vector<std::string>* alerts) {
    return RowsJson("delayed", rows, &counts, source, alerts,
                    [](JsonObject& item, const Quote& row) {
                        item.String("time", row.time);
                        item.String("zone", row.zone);
                        item.Number("price", row.price.value);
                        item.Number("change", row.change.value);
                        item.Number("percentChange", row.percentChange.value);
                        item.Number("volume", row.volume.value);
                    });
}

std::string RtJson(const std::vector<Quote>& rows, const LoadSource& source,
                   const std::vector<std::string>* alerts) {
    return RowsJson("realtime", rows, nullptr, source, alerts,
                    [](JsonObject& item, const Quote& row) {
                        item.String("time", row.time);
                        item.Number("trade", row.price.value);
                        item.Number("change", row.change.value);
                        item.Number("percentChange", row.percentChange.value);
                        item.Number("afterHoursChange", row.afterHours.value);
                        item.Number("afterHoursPercentChange", row.afterHoursPercent.value);
                        item.Number("bid", row.bid.value);
                        item.Number("ask", row.ask.value);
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
    // gmtime_r fills the local struct instead of a shared static one, and its UTC result is what
    // makes the literal Z in the format true.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace quote
