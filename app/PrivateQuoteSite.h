#pragma once

#include <QProcess>
#include <QString>

#include <string>

#include "platform/Result.h"
#include "quote/QuoteServer.h"
#include "quote/SourceKeys.h"

// `Ticklane --with-site`: a quotesite of the program's own, started beside the program's file
// on a free loopback port for this session and stopped when the session ends.
namespace app {

inline constexpr const char* kQuoteSiteProgram = "quotesite";

class PrivateQuoteSite {
  public:
    PrivateQuoteSite() = default;
    PrivateQuoteSite(const PrivateQuoteSite&) = delete;
    PrivateQuoteSite& operator=(const PrivateQuoteSite&) = delete;
    // Stops the site (asks it to end, then ends it).
    ~PrivateQuoteSite();

    // Starts programFolder/quotesite on 127.0.0.1 with a port the system picks and the given
    // source ("simulated", "live", "csv:FILE"), and waits for it to say where it listens. The
    // site's address, or the reason it has none. A source that may ask a keyed source gets the
    // keys in a private folder (--keys-dir), which is gone again once the site has said where it
    // listens, or failed to.
    platform::Result<quote::QuoteServer> Start(const QString& programFolder,
                                               const QString& source = QStringLiteral("simulated"),
                                               const quote::SourceKeys& keys = {});

    // Whether programFolder holds a quotesite to start; the reason when it does not.
    static platform::Status CanStart(const QString& programFolder);

    // Ends the running site, if any (asks it to end, then ends it), and waits for it.
    void Stop();
    // Stops the site and starts the one a "Quote Source..." choice asks for (nothing to start
    // for an office gateway). The quote site the loads ask from now on, or the reason there is
    // none.
    platform::Result<quote::QuoteServer> Switch(const QString& programFolder,
                                                const std::string& choice,
                                                const quote::SourceKeys& keys = {});
    qint64 processId() const { return process_.processId(); }

  private:
    QProcess process_;
};

}  // namespace app
