#pragma once

#include <string>

#include "quote/PortfolioReader.h"
#include "quote/QuoteLoader.h"

namespace quote {

// "15 symbols left out: the RealTime tab shows the first 60", when a list goes on past the first
// 60 symbols (to its first empty line, past the table too); else empty.
std::string RtLeftOutNote(const PortfolioList& list);

// One real-time load: the first 60 symbols of the portfolio named in the "RealTime" tab, in at
// most three batches of 20, with the capture file "<name>_data_qt2.txt".
using LoadnProcessRt = QuoteLoader<RtLoad>;

}  // namespace quote
