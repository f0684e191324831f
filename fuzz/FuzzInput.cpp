#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstring>

#include "quote/PageConnection.h"

namespace fuzzinput {

ParserInput SplitInput(const std::uint8_t* data, std::size_t size,
                       char (&slots)[quote::kTableCapacity][quote::kSlotSize],
                       std::int32_t (&lengths)[quote::kTableCapacity]) {
    // Two full batches of slots are emptied: a parse must stop at the first empty one.
    for (int slot = 0; slot < 2 * 20; ++slot) {
        slots[slot][0] = '\0';
        lengths[slot] = 0;
    }
    const std::size_t headEnd =
        std::min({size, kSymbolHeadLimit,
                  static_cast<std::size_t>(std::find(data, data + size, '\n') - data)});
    ParserInput input;
    std::size_t start = 0;
    while (start < headEnd && input.symbols < 20) {
        std::size_t end = start;
        while (end < headEnd && data[end] != ',') {
            ++end;
        }
        const std::size_t length =
            std::min(end - start, static_cast<std::size_t>(quote::kSlotMaxLength));
        std::memcpy(slots[input.symbols], data + start, length);
        slots[input.symbols][length] = '\0';
        // The stored length is that of the terminated text, as the portfolio reader keeps it.
        lengths[input.symbols] = static_cast<std::int32_t>(std::strlen(slots[input.symbols]));
        ++input.symbols;
        start = end + 1;
    }
    const std::size_t pageStart = headEnd < size ? headEnd + 1 : size;
    input.pageLength = static_cast<int>(
        std::min(size - pageStart, static_cast<std::size_t>(quote::kPageBufferSize)));
    input.page.reset(new char[input.pageLength]);
    std::memcpy(input.page.get(), data + pageStart, input.pageLength);
    return input;
}

}  // namespace fuzzinput
