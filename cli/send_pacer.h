// querka-cli --rate: at most so many queries on the wire in any one second,
// shared by every lookup of the run.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "lookup/lookup_state.h"

namespace querka::cli {

// Spaces the sends of all threads at least 1/Q s apart, so that any second
// holds at most Q of them (each is let go when its turn comes, and its time
// taken then).
class SendPacer {
public:
    explicit SendPacer(std::uint32_t perSecond);

    // Waits until the next send may go, and takes its turn.
    void BeforeSend();
    // The hook for the lookup's options: calls BeforeSend on this pacer.
    SendHook Hook();

private:
    using Clock = std::chrono::steady_clock;
    std::chrono::nanoseconds gap_;
    // When the last send was let go, in nanoseconds of the steady clock;
    // far enough in the past at first that the first goes at once.
    std::atomic<std::int64_t> last_;
};

}  // namespace querka::cli
