// Any bytes as a quote page answer through the framing reader: fed whole and fed in pieces cut
// where the first byte says, the outcome must be the same, the body must fit its buffer, and a
// page (done, 200) must have a framing and never a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quote/PageFraming.h"

namespace {

constexpr int kCapacity = 4096;

struct Outcome {
    quote::FrameState state;
    quote::FrameFault fault;
    int status;
    std::vector<char> body;
};

Outcome Read(const char* bytes, int size, int piece, bool closed) {
    std::vector<char> body(kCapacity);
    quote::PageFrameReader reader(body.data(), kCapacity);
    for (int at = 0; at < size && reader.State() == quote::FrameState::Reading; at += piece) {
        reader.Feed(bytes + at, std::min(piece, size - at));
    }
    if (closed) {
        reader.Closed();
    } else {
        reader.Abandoned();
    }
    if (reader.BodyLength() < 0 || reader.BodyLength() > kCapacity ||
        reader.Taken() > static_cast<long long>(size) ||
        reader.State() == quote::FrameState::Reading) {
        std::abort();
    }
    if (reader.IsPage() && (reader.Fault() != quote::FrameFault::None ||
                            reader.Framing() == quote::BodyFraming::None)) {
        std::abort();
    }
    body.resize(static_cast<size_t>(reader.BodyLength()));
    return {reader.State(), reader.Fault(), reader.Status(), body};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int piece = 1 + data[0] % 17;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    for (const bool closed : {true, false}) {
        const Outcome whole = Read(bytes, length, length > 0 ? length : 1, closed);
        const Outcome pieces = Read(bytes, length, piece, closed);
        if (whole.state != pieces.state || whole.fault != pieces.fault ||
            whole.status != pieces.status || whole.body != pieces.body) {
            std::abort();
        }
    }
    return 0;
}
