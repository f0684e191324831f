#pragma once

#include "platform/Result.h"

#include <QString>

namespace quotesite {

// Where the day's path is kept unless --history-db says: in the state folder systemd gives the
// service ($STATE_DIRECTORY), else in the user's data folder ($XDG_DATA_HOME/Ticklane or
// ~/.local/share/Ticklane, where Ticklane keeps its portfolios).
QString DefaultHistoryPath();

// Creates the folder the database goes in when it is missing; why not, when it cannot.
platform::Status MakeHistoryFolder(const QString& path);

}  // namespace quotesite
