#pragma once

#include <QString>

namespace quotesite {

// The listing file used when none is named: beside the program, in ../share/ticklane from it
// (an installed tree), or in the source tree it was built from. Empty when none exists.
QString DefaultListingsPath(const QString& programDir);

}  // namespace quotesite
