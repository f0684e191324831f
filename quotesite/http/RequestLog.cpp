#include "quotesite/http/RequestLog.h"

#include "quotesite/SiteConstants.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>

#include <cstdio>

namespace quotesite {

namespace {

FILE* accessLog = nullptr;

// Lines written and held back for each cause in the current minute.
struct CauseWindow {
    qint64 startMs = 0;
    int written = 0;
    qint64 suppressed = 0;
};

qint64 MonotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

void WriteLine(FILE* to, const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), to);
}

QByteArray Printable(const QByteArray& text, char quote) {
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        out.append(c >= 32 && c <= 126 && c != quote ? c : '?');
    }
    return out;
}

// True when a line for cause may be written now; writes the count of held-back lines first.
bool Admit(const QByteArray& cause) {
    static QHash<QByteArray, CauseWindow> windows;
    const qint64 now = MonotonicMs();
    CauseWindow& window = windows[cause];
    if (now - window.startMs >= kLogWindowMs) {
        if (window.suppressed > 0) {
            WriteLine(stderr, "quotesite: " + QByteArray::number(window.suppressed) +
                                  " more line(s) of cause \"" + cause + "\" were not logged\n");
        }
        window = CauseWindow{now, 0, 0};
    }
    if (window.written >= kMaxLogLinesPerCause) {
        ++window.suppressed;
        return false;
    }
    ++window.written;
    return true;
}

}  // namespace

QString OpenAccessLog(const QString& path) {
    if (path == QLatin1String("-")) {
        accessLog = stdout;
        return {};
    }
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "ae");
    if (file == nullptr) {
        return QStringLiteral("cannot open the access log %1").arg(path);
    }
    std::setvbuf(file, nullptr, _IOLBF, 0);
    accessLog = file;
    return {};
}

void LogRequest(const QHostAddress& peer, const QByteArray& request, int status, qint64 bytes) {
    const QByteArray address = peer.toString().toLatin1();
    QByteArray line;
    line.reserve(request.size() + 96);
    if (accessLog != nullptr) {
        // address - - [time] "request" status bytes
        line.append(address);
        line.append(" - - [");
        line.append(QLocale::c()
                        .toString(QDateTime::currentDateTimeUtc(),
                                  QStringLiteral("dd/MMM/yyyy:HH:mm:ss +0000"))
                        .toLatin1());
        line.append("] \"");
        line.append(Printable(request, '"'));
        line.append("\" ");
        line.append(QByteArray::number(status));
        line.append(' ');
        line.append(QByteArray::number(bytes));
        line.append('\n');
        WriteLine(accessLog, line);
        if (accessLog == stdout) {
            std::fflush(stdout);
        }
        return;
    }
    if (!Admit("HTTP " + QByteArray::number(status))) {
        return;
    }
    line.append(address);
    line.append(" \"");
    // Keep the log one line per request whatever the client sent.
    line.append(Printable(request, '"'));
    line.append("\" ");
    line.append(QByteArray::number(status));
    line.append(' ');
    line.append(QByteArray::number(bytes));
    line.append('\n');
    WriteLine(stderr, line);
}

void LogNote(const QByteArray& text, const char* cause) {
    if (cause != nullptr && !Admit(QByteArray(cause))) {
        return;
    }
    WriteLine(stderr, "quotesite: " + Printable(text, '\0') + '\n');
    std::fflush(stderr);
}

}  // namespace quotesite
