#pragma once

#include <QObject>

namespace quotesite {

// Makes SIGINT and SIGTERM end the application's event loop normally (exit status 0).
// Returns false when the signal handlers could not be installed.
bool QuitOnTerminationSignals(QObject* parent);

}  // namespace quotesite
