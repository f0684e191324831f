#include "support/SourceStandIn.h"

#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

std::string ReadFixture(const std::string& source, const std::string& name) {
    std::ifstream in(std::string(TICKLANE_SOURCE_DIR) + "/tests/fixtures/sources/" + source + "/" +
                         name + ".http",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string HttpAnswer(int status, const char* reason, const std::string& body, const char* type) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string FixtureBody(const std::string& source, const std::string& name) {
    const std::string text = ReadFixture(source, name);
    const size_t blank = text.find("\n\n");
    return blank == std::string::npos ? std::string() : text.substr(blank + 2);
}

std::string FixtureAnswer(const std::string& source, const std::string& name) {
    const std::string text = ReadFixture(source, name);
    const size_t blank = text.find("\n\n");
    if (blank == std::string::npos) {
        return {};
    }
    std::string head;
    std::istringstream lines(text.substr(0, blank));
    for (std::string line; std::getline(lines, line);) {
        head += line + "\r\n";
    }
    const std::string body = text.substr(blank + 2);
    return head + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

SourceStandIn::SourceStandIn(RawServerOptions options)
    : server_(std::make_unique<RawServer>(std::move(options))) {}

SourceStandIn::SourceStandIn(std::function<RawReply(int, const std::string&)> chooser)
    : SourceStandIn([&chooser] {
          RawServerOptions options;
          options.responder = std::move(chooser);
          return options;
      }()) {}

SourceStandIn::SourceStandIn(const std::string& source, const std::string& fixture)
    : SourceStandIn(RawServerOptions({RawReply{FixtureAnswer(source, fixture)}})) {}

std::unique_ptr<SourceStandIn> SourceStandIn::Stalling(int stallMs) {
    return std::unique_ptr<SourceStandIn>(
        new SourceStandIn(RawServerOptions({RawReply{"", stallMs}})));
}

QString SourceStandIn::upstream(const char* name) const {
    return QStringLiteral("%1=http://127.0.0.1:%2").arg(QLatin1String(name)).arg(port());
}

}  // namespace testsupport
