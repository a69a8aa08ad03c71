// The state of the one lookup that may run.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dns/wire.h"
#include "net/address.h"

namespace querka {

// A reply over UDP is read up to 512 bytes (RFC 1035, 4.2.1); one that did
// not fit comes again over TCP, where a message may take 65,535 bytes.
inline constexpr std::size_t kDatagramSize = 512;
inline constexpr std::size_t kPacketSize = 65535;
inline constexpr std::size_t kDomainTextSize = 256;   // 255 characters and the zero
inline constexpr std::size_t kEncodedNameSize = 257;  // label form of the longest text
inline constexpr std::uint16_t kDnsPort = 53;

// Message buffer, large enough for a message over TCP. Query frame: a 16-bit
// length field (not sent) and the message from offset 2. Reply: the received
// message from offset 0.
using PacketBuffer = std::array<std::uint8_t, kPacketSize>;

// Longest wait for one reply: seconds and microseconds, added together. The
// worker turns it into one deadline on the steady clock for each query
// (QueryDeadline), which the UDP wait and a TCP completion share.
struct TimeLimit {
    long Seconds = 20;
    long Microseconds = 0;
};

// How a lookup ended, as its worker hands it back.
enum class LookupOutcome : std::uint8_t {
    NotRun,         // no worker has ended since the Lookup command last started one
    ReplyRead,      // at least one reply was read
    ErrorAnswered,  // the server answered the address query with an error code
    NoReply,        // no server, no socket, no reply, or the network failed
};

struct LookupStateRecord {
    // Set by the Lookup command before the worker starts (release/acquire with
    // the worker's final clear); the only member both threads touch mid-lookup.
    std::atomic<bool> LookupInProgress{false};
    std::array<char, kDomainTextSize> DomainText{};  // as sent: A-labels for international names
    std::array<std::uint8_t, kEncodedNameSize> EncodedName{};
    // Set by the Lookup command before each lookup. Zero until then, like
    // every member: the process-wide state is all zero at start and so takes
    // no room in the program file (its buffer alone is 64 KiB).
    TimeLimit ReplyTimeout{0, 0};
    net::Address ServerAddress{};     // the server asked, IPv4 or IPv6
    std::uint16_t QueryType = 0;     // kTypeA, kTypeMX or kTypeAAAA
    std::uint16_t QueryLength = 0;    // bytes of the message as sent
    // Random ID of the query last built. It stands in the message's first two
    // bytes high byte first, like every other 16-bit field: a reply carries it
    // back in Packet[0] (high) and Packet[1] (low).
    std::uint16_t QueryId = 0;
    PacketBuffer Packet{};
    std::size_t ReplyLength = 0;      // bytes received into Packet (<= kPacketSize)
    // Set by the worker just before it clears LookupInProgress.
    LookupOutcome Outcome = LookupOutcome::NotRun;
    std::uint8_t ResponseCode = 0;    // the RCODE, with ErrorAnswered
};

// The process-wide instance used by the program.
extern LookupStateRecord LookupState;

}  // namespace querka
