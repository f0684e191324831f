#include "quotesite/SiteLog.h"

#include "quotesite/SiteConstants.h"

#include <QElapsedTimer>
#include <QHash>

namespace quotesite {

namespace {

qint64 MonotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

}  // namespace

void WriteLogLine(FILE* to, const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), to);
}

QByteArray PrintableLogText(const QByteArray& text, char quote) {
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        out.append(c >= 32 && c <= 126 && c != quote ? c : '?');
    }
    return out;
}

bool WithinLogWindow(const LogWindow& window) {
    return MonotonicMs() - window.startMs < kLogWindowMs;
}

bool AdmitLogLine(LogWindow& window, const QByteArray& cause) {
    const qint64 now = MonotonicMs();
    if (now - window.startMs >= kLogWindowMs) {
        if (window.suppressed > 0) {
            WriteLogLine(stderr, "quotesite: " + QByteArray::number(window.suppressed) +
                                     " more line(s) of cause \"" + cause + "\" were not logged\n");
        }
        window = LogWindow{now, 0, 0};
    }
    if (window.written >= kMaxLogLinesPerCause) {
        ++window.suppressed;
        return false;
    }
    ++window.written;
    return true;
}

void LogNote(const QByteArray& text, const char* cause) {
    static QHash<QByteArray, LogWindow> windows;
    if (cause != nullptr && !AdmitLogLine(windows[QByteArray(cause)], QByteArray(cause))) {
        return;
    }
    WriteLogLine(stderr, "quotesite: " + PrintableLogText(text, '\0') + '\n');
    std::fflush(stderr);
}

}  // namespace quotesite
