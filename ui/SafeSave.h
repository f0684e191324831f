#pragma once

#include <QByteArray>
#include <QString>

// Writes a file through a temporary file in its own folder renamed over it, so a failure at any
// step leaves the old file as it was. Returns an empty text or the reason of the failure.
QString SaveFileSafely(const QString& path, const QByteArray& bytes);
