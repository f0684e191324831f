#include "quote/ChartAddress.h"

#include "quote/PageConnection.h"
#include "quote/RequestPath.h"

namespace quote {
namespace {

constexpr char kBlank = ' ';

std::string TrimmedBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string ChartPageAddress(const QuoteServer& server, const std::string& symbolBox) {
    const std::string symbol = TrimmedBlanks(symbolBox);
    if (symbol.empty()) {
        return {};
    }
    std::string address = kChartScheme;
    address += HostLine(server.host, server.port);  // the host, and the port unless 80
    address += kChartPath;
    AppendEncodedSymbol(address, symbol.c_str());
    address += kChartPeriod;
    return address;
}

}  // namespace quote
