#pragma once

#include "support/RawServer.h"

#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Stand-ins for the live quote sources on 127.0.0.1, answering with the recorded shapes of
// tests/fixtures/sources/SOURCE/NAME.http: the answers each source documents and the ways it
// refuses. A fixture is an HTTP answer as text: the status line, headers, a blank line and the
// body; the stand-in sends the head with CRLF line ends, its length and "Connection: close".
namespace testsupport {

// The whole answer of a fixture, ready to send; "" when there is no such fixture.
std::string FixtureAnswer(const std::string& source, const std::string& name);

// A fixture's body alone, as the source sends it.
std::string FixtureBody(const std::string& source, const std::string& name);

// An answer with that status, type and body, as the fixtures are sent.
std::string HttpAnswer(int status, const char* reason, const std::string& body,
                       const char* type = "application/json");

// A stand-in source answering every request with the reply the chooser gives for it.
class SourceStandIn {
  public:
    explicit SourceStandIn(std::function<RawReply(int index, const std::string& request)> chooser);
    // Every request gets the same fixture.
    SourceStandIn(const std::string& source, const std::string& fixture);
    // Never answers within the stall: accepts, reads the request and says nothing.
    static std::unique_ptr<SourceStandIn> Stalling(int stallMs);

    std::uint16_t port() const { return server_->port(); }
    // "NAME=http://127.0.0.1:PORT" for --upstream.
    QString upstream(const char* name) const;
    std::vector<std::string> requests() const { return server_->requests(); }
    int connections() const { return server_->connections(); }

  private:
    explicit SourceStandIn(RawServerOptions options);
    std::unique_ptr<RawServer> server_;
};

}  // namespace testsupport
