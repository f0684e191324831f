// The chart page address: host and port as the request's Host line, the symbol without its
// surrounding blanks and percent-encoded, so the symbol box can never shape the request.
#include <gtest/gtest.h>

#include <string>

#include "quote/ChartAddress.h"

namespace {

TEST(ChartAddress, HostPortAndTheEncodedSymbol) {
    struct Case {
        quote::QuoteServer server;
        const char* symbol;
        const char* address;  // empty: no address
    };
    const Case cases[] = {
        {{"127.0.0.1", 80}, "IBM", "http://127.0.0.1/q/bc?s=IBM&t=1y"},
        {{"localhost", 8080}, "IBM", "http://localhost:8080/q/bc?s=IBM&t=1y"},
        {{"localhost", 8080}, "  ibm ", "http://localhost:8080/q/bc?s=ibm&t=1y"},
        {{"localhost", 8080}, "^DJI", "http://localhost:8080/q/bc?s=%5EDJI&t=1y"},
        {{"localhost", 8080}, "BRK-B.x_~", "http://localhost:8080/q/bc?s=BRK-B.x_~&t=1y"},
        {{"localhost", 8080}, "A&t=5d#x", "http://localhost:8080/q/bc?s=A%26t%3D5d%23x&t=1y"},
        {{"localhost", 8080}, "a b/../c?", "http://localhost:8080/q/bc?s=a%20b%2F..%2Fc%3F&t=1y"},
        {{"localhost", 8080},
         "X\r\nHost: y",
         "http://localhost:8080/q/bc?s=X%0D%0AHost%3A%20y&t=1y"},
        {{"localhost", 8080}, "\xC3\xA9", "http://localhost:8080/q/bc?s=%C3%A9&t=1y"},
        {{"localhost", 8080}, "", ""},
        {{"localhost", 8080}, " ", ""},
        {{"localhost", 8080}, "      ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("symbol '") + c.symbol + "'");
        EXPECT_EQ(quote::ChartPageAddress(c.server, c.symbol), c.address);
    }
}

}  // namespace
