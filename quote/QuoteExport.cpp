#include "quote/QuoteExport.h"

#include "quote/ExportText.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

namespace quote {
namespace {

constexpr const char* kDelayedCsvHeader = "Symbol,Time,Zone,Price,Change,%Change,Volume,Status";
constexpr const char* kRtCsvHeader = "Symbol,Time,Trade,Change,After Hrs Chg,Bid,Ask,Status";
constexpr const char* kCsvLineEnd = "\r\n";

void AppendCsvLine(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendCsvField(out, field);
    }
    out += kCsvLineEnd;
}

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

}  // namespace

namespace {

// A figure the site did not give is an empty field: a spreadsheet then sees no number, rather
// than the text "N/A" in a column of numbers.
std::string_view Figure(std::string_view text) {
    return text == "N/A" ? std::string_view() : text;
}

}  // namespace

std::string DelayedCsv(const std::vector<DelayedFields>& rows) {
    std::string out = kDelayedCsvHeader;
    out += kCsvLineEnd;
    for (const DelayedFields& row : rows) {
        const char* status = RowStatus(row.found, row.available, row.delisted);
        if (!row.found || !row.available) {
            AppendCsvLine(out, {row.symbol, "", "", "", "", "", "", status});
            continue;
        }
        AppendCsvLine(out, {row.symbol, row.time, row.zone, Figure(row.price), Figure(row.change),
                            Figure(row.percentChange), Figure(row.volume), status});
    }
    return out;
}

std::string RtCsv(const std::vector<RtFields>& rows) {
    std::string out = kRtCsvHeader;
    out += kCsvLineEnd;
    for (const RtFields& row : rows) {
        const char* status = RowStatus(row.found, row.available, row.delisted);
        if (!row.found || !row.available) {
            AppendCsvLine(out, {row.symbol, "", "", "", "", "", "", status});
            continue;
        }
        AppendCsvLine(out, {row.symbol, row.time, Figure(row.trade), Figure(row.change),
                            Figure(row.afterHours), Figure(row.bid), Figure(row.ask), status});
    }
    return out;
}

namespace {

// Writes "rows": one object per row with its symbol and whether it was found, then the fields
// that `fields` adds for the row.
template <typename Row, typename Fields>
void AppendRows(std::string& out, JsonObject& object, const std::vector<Row>& rows, Fields fields) {
    object.Name("rows");
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        JsonObject item(out);
        item.String("symbol", rows[i].symbol);
        item.Bool("found", rows[i].found);
        fields(item, rows[i]);
        item.End();
    }
    out += ']';
}

}  // namespace

std::string DelayedJson(const std::vector<DelayedFields>& rows, const MoveCounts& counts,
                        const LoadSource& source, const std::vector<std::string>* alerts) {
    std::string out;
    JsonObject object(out);
    AppendHead(out, object, "delayed", source);
    AppendRows(out, object, rows, [](JsonObject& item, const DelayedFields& row) {
        if (!row.found) {
            return;
        }
        item.Bool("available", row.available);
        if (!row.available) {
            return;
        }
        const DelayedFigures figures = FiguresOf(row);
        item.String("time", row.time);
        item.String("zone", row.zone);
        item.Number("price", figures.price);
        item.Number("change", figures.change);
        item.Number("percentChange", figures.percentChange);
        item.Number("volume", figures.volume);
        item.Bool("stale", row.stale);
    });
    object.Name("counts");
    JsonObject countsObject(out);
    countsObject.Number("advancers", counts.advancers);
    countsObject.Number("decliners", counts.decliners);
    countsObject.Number("unchanged", counts.unchanged);
    countsObject.End();
    AppendAlerts(out, object, alerts);
    object.End();
    out += '\n';
    return out;
}

std::string RtJson(const std::vector<RtFields>& rows, const LoadSource& source,
                   const std::vector<std::string>* alerts) {
    std::string out;
    JsonObject object(out);
    AppendHead(out, object, "realtime", source);
    AppendRows(out, object, rows, [](JsonObject& item, const RtFields& row) {
        if (!row.found) {
            return;
        }
        item.Bool("available", row.available);
        if (!row.available) {
            return;
        }
        const RtFigures figures = FiguresOf(row);
        item.String("time", row.time);
        item.Number("trade", figures.trade);
        item.Number("change", figures.change);
        item.Number("percentChange", figures.percentChange);
        item.Number("afterHoursChange", figures.afterHours);
        item.Number("afterHoursPercentChange", figures.afterHoursPercent);
        item.Number("bid", figures.bid);
        item.Number("ask", figures.ask);
        item.Bool("stale", row.stale);
    });
    AppendAlerts(out, object, alerts);
    object.End();
    out += '\n';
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
