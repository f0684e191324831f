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

// True when a line may be written now in the window; writes the count of held-back lines of the
// cause first.
bool Admit(CauseWindow& window, const QByteArray& cause) {
    const qint64 now = MonotonicMs();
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

bool AdmitNote(const QByteArray& cause) {
    static QHash<QByteArray, CauseWindow> windows;
    return Admit(windows[cause], cause);
}

// Request lines are bounded per status; within a window the cause's name is never built.
bool AdmitRequest(int status) {
    static QHash<int, CauseWindow> windows;
    CauseWindow& window = windows[status];
    if (MonotonicMs() - window.startMs < kLogWindowMs) {
        if (window.written < kMaxLogLinesPerCause) {
            ++window.written;
            return true;
        }
        ++window.suppressed;
        return false;
    }
    return Admit(window, "HTTP " + QByteArray::number(status));
}

// The common log format's time, made again only when the second changes.
const QByteArray& LogTime() {
    static QByteArray text;
    static qint64 second = -1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const qint64 thisSecond = now.toSecsSinceEpoch(); thisSecond != second) {
        second = thisSecond;
        text = QLocale::c().toString(now, QStringLiteral("dd/MMM/yyyy:HH:mm:ss +0000")).toLatin1();
    }
    return text;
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

void LogRequest(const PeerAddress& peer, const QByteArray& request, int status, qint64 bytes) {
    if (accessLog == nullptr && !AdmitRequest(status)) {
        return;
    }
    QByteArray line;
    line.reserve(request.size() + 96);
    line.append(peer.text());
    if (accessLog != nullptr) {
        // address - - [time] "request" status bytes
        line.append(" - - [");
        line.append(LogTime());
        line.append("] \"");
    } else {
        line.append(" \"");
    }
    // Keep the log one line per request whatever the client sent.
    line.append(Printable(request, '"'));
    line.append("\" ");
    line.append(QByteArray::number(status));
    line.append(' ');
    line.append(QByteArray::number(bytes));
    line.append('\n');
    WriteLine(accessLog != nullptr ? accessLog : stderr, line);
    if (accessLog == stdout) {
        std::fflush(stdout);
    }
}

void LogNote(const QByteArray& text, const char* cause) {
    if (cause != nullptr && !AdmitNote(QByteArray(cause))) {
        return;
    }
    WriteLine(stderr, "quotesite: " + Printable(text, '\0') + '\n');
    std::fflush(stderr);
}

}  // namespace quotesite
