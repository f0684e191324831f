#pragma once

#include "quote/QuoteLoader.h"

namespace quote {

// One delayed-quote load: reads the portfolio named in the "Quotes" tab, fetches the first 2,000
// symbols in batches of 20, keeps the capture file "<name>_data_qt1.txt", counts advancers,
// decliners and unchanged rows and finishes the display with the automatic sort.
using LoadnProcess = QuoteLoader<DelayedLoad>;

}  // namespace quote
