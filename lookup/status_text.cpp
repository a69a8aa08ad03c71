// The status line's texts, one table.
#include "lookup/status_text.h"

#include <array>

namespace querka {

namespace {

constexpr std::array<const char*, 8> kStatusTexts = {
    "Please select a domain",         // NoDomain
    "Request in Progress",            // InProgress
    "Invalid domain name",            // InvalidDomain
    "Sending Request",                // Sending
    "Unable to Open Network Socket",  // NoSocket
    "Server Failed to Respond",       // NoResponse
    "Network Failed",                 // NetworkFailed
    "Lookup Failed",                  // LookupFailed
};
static_assert(kStatusTexts.size() == static_cast<std::size_t>(LookupStatus::LookupFailed) + 1);

}  // namespace

const char* StatusText(LookupStatus status) { return kStatusTexts[static_cast<std::size_t>(status)]; }

LookupStatus StatusOf(net::Outcome outcome) {
    return outcome == net::Outcome::TimedOut ? LookupStatus::NoResponse : LookupStatus::NetworkFailed;
}

}  // namespace querka
