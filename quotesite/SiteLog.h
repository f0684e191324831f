#pragma once

#include <QByteArray>

#include <cstdio>

// The site's own lines on standard error, bounded per cause, for every folder of the site: the
// request log of http/ writes beside it with the same bounds.
namespace quotesite {

// One line on standard error about the site itself (its start, its source's faults). With a
// cause, at most a bounded number of lines a minute are written for that cause; the rest are
// counted, and the count is written with the first line of that cause after the minute.
void LogNote(const QByteArray& text, const char* cause = nullptr);

// The lines written and held back for one cause in the current minute.
struct LogWindow {
    qint64 startMs = 0;
    int written = 0;
    qint64 suppressed = 0;
};

// True when a line of the cause may be written now; opening a new minute, it first writes how
// many lines of the cause the last one held back.
bool AdmitLogLine(LogWindow& window, const QByteArray& cause);
// True while the window's minute lasts.
bool WithinLogWindow(const LogWindow& window);

// The text as one line: every byte outside printable ASCII, and `quote`, as "?".
QByteArray PrintableLogText(const QByteArray& text, char quote);
void WriteLogLine(FILE* to, const QByteArray& line);

}  // namespace quotesite
