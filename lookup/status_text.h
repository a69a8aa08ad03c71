// The status line's texts of the Lookup command and the lookup worker, in one
// table that every panel (the window's, querka-cli's) shows them from.
#pragma once

#include <cstdint>

#include "net/net.h"

namespace querka {

enum class LookupStatus : std::uint8_t {
    NoDomain,       // the Domain field is empty
    InProgress,     // a lookup runs already
    InvalidDomain,  // the name cannot be converted or DNS cannot carry it
    Sending,        // the worker has started
    NoSocket,       // no UDP socket could be opened
    NoResponse,     // an exchange timed out
    NetworkFailed,  // an exchange (or the socket's connect) failed
    LookupFailed,   // an error code to the address query, or no worker thread
};

const char* StatusText(LookupStatus status);

// The status of an exchange that did not end Ok: NoResponse when it timed
// out, NetworkFailed when it failed.
LookupStatus StatusOf(net::Outcome outcome);

}  // namespace querka
