// querka-cli --rate: the sends of every lookup spaced on one clock.
#include "cli/send_pacer.h"

#include <limits>

#include "system/thread.h"

namespace querka::cli {

namespace {

void PacerHook(void* context) { static_cast<SendPacer*>(context)->BeforeSend(); }

}  // namespace

// The gap rounded up, so that Q gaps make at least a second.
SendPacer::SendPacer(std::uint32_t perSecond)
    : gap_((1000000000LL + perSecond - 1) / perSecond), last_(std::numeric_limits<std::int64_t>::min() / 2) {}

void SendPacer::BeforeSend() {
    for (;;) {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        std::int64_t last = last_.load(std::memory_order_relaxed);
        const std::int64_t turn = last + gap_.count();
        if (now >= turn) {
            // This thread's turn, unless another took it meanwhile.
            if (last_.compare_exchange_weak(last, now, std::memory_order_relaxed)) return;
            continue;
        }
        SleepFor(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(turn - now)) +
                 std::chrono::microseconds(1));
    }
}

SendHook SendPacer::Hook() { return SendHook{PacerHook, this}; }

}  // namespace querka::cli
