#pragma once

// A quote site process for the benchmarks: started on a free loopback port with a fixed clock,
// its port read from the first line it prints, and stopped.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace benchsite {

struct Site {
    QProcess process;
    quint16 port = 0;
};

inline bool Start(Site& site, const QString& binary, const QStringList& extra) {
    site.process.setStandardErrorFile(QProcess::nullDevice());
    site.process.start(
        binary,
        QStringList{"--listen", "127.0.0.1:0", "--clock", "2026-12-15T14:30:00-05:00"} + extra);
    QByteArray line;
    while (!line.contains('\n') && site.process.waitForReadyRead(5000)) {
        line.append(site.process.readAllStandardOutput());
    }
    const QByteArray prefix = "listening on 127.0.0.1:";
    if (!line.startsWith(prefix)) {
        return false;
    }
    site.port =
        static_cast<quint16>(line.mid(prefix.size(), line.indexOf('\n') - prefix.size()).toUInt());
    return site.port != 0;
}

inline void Stop(Site& site) {
    site.process.terminate();
    site.process.waitForFinished(5000);
}

}  // namespace benchsite
