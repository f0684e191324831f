#include "quotesite/http/RequestLog.h"

#include "quotesite/SiteConstants.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <cstdio>

namespace quotesite {

namespace {

FILE* accessLog = nullptr;

// Request lines are bounded per status; within a window the cause's name is never built.
bool AdmitRequest(int status) {
    static QHash<int, LogWindow> windows;
    LogWindow& window = windows[status];
    if (WithinLogWindow(window)) {
        if (window.written < kMaxLogLinesPerCause) {
            ++window.written;
            return true;
        }
        ++window.suppressed;
        return false;
    }
    return AdmitLogLine(window, "HTTP " + QByteArray::number(status));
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
    line.append(PrintableLogText(request, '"'));
    line.append("\" ");
    line.append(QByteArray::number(status));
    line.append(' ');
    line.append(QByteArray::number(bytes));
    line.append('\n');
    WriteLogLine(accessLog != nullptr ? accessLog : stderr, line);
    if (accessLog == stdout) {
        std::fflush(stdout);
    }
}

}  // namespace quotesite
