#include "quote/LoadnProcessRt.h"

#include <algorithm>
#include <memory>

#include "quote/LoadSteps.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "quote/RequestPath.h"

namespace quote {

std::string RtLeftOutNote(const PortfolioList& list) {
    constexpr int kShown = kRtMaxBatches * kBatchSize;
    const int leftOut = list.symbols - kShown;
    if (leftOut <= 0) {
        return {};
    }
    return GroupedCount(leftOut) + (leftOut == 1 ? " symbol" : " symbols") +
           " left out: the RealTime tab shows the first " + std::to_string(kShown);
}

}  // namespace quote
