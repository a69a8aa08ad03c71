// The Lookup command: checks the input and starts the worker.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "lookup/lookup_state.h"
#include "lookup/result_panel.h"

namespace querka {

// Starts LookupWorker(state, panel) on a thread of its own that nothing waits
// for. False when no thread could be started.
using WorkerStarter = bool (*)(LookupStateRecord& state, ResultPanel& panel);

// The program's starter: a detached thread.
bool StartWorkerThread(LookupStateRecord& state, ResultPanel& panel);

struct LookupOptions {
    TimeLimit LookupDeadline{};  // 20 seconds for the whole lookup, from its first send
    WorkerStarter StartWorker = StartWorkerThread;
    // The types to ask (at most kMaxQueries), of the name or of an
    // address's reverse name; empty for the window's queries (A, MX and
    // AAAA, or PTR for an address).
    std::span<const std::uint16_t> Types;
    bool PlainQueries = false;  // queries without OPT (querka-cli --no-edns)
    // What querka-cli's options ask of every query; the defaults are the
    // window's queries.
    QueryShape Shape{};
    EdnsRequest Edns{};      // carried whenever the query has OPT
    bool SendCookie = true;  // the COOKIE option (querka-cli +nocookie: OPT without it)
    // The server's port, over UDP and TCP (querka-cli -p).
    std::uint16_t Port = kDnsPort;
    // The transport of a server text that names none (querka-cli --tcp).
    TransportKind Transport = TransportKind::Udp;
    // When not zero, the lookup also ends by this point: the one deadline of
    // several lookups run together (querka-cli with several servers).
    std::chrono::steady_clock::time_point SharedDeadline{};
    // Called before each query goes on the wire (querka-cli --rate).
    SendHook BeforeSend{};
    // How a server given as tls:// is checked (querka-cli --tls-ca,
    // --tls-pin, --tls-insecure); by default against the system's roots.
    TlsSettings Tls{};
};

// Makes `types` (at most kMaxQueries) the queries of the next lookup, none of
// them sent yet, and forgets what the last lookup found of its own.
void PlanQueries(LookupStateRecord& state, std::span<const std::uint16_t> types);

// Room for the Domain field's text in UTF-8: 255 characters of up to three
// bytes each (a character outside the BMP is two of the field's characters).
inline constexpr std::size_t kDomainInputSize = 3 * (kFieldTextSize - 1) + 1;

// Reads the Domain field (UTF-8), trims the blanks around it, turns an
// international name into A-labels, checks it, clears the results and starts
// one LookupWorker on a detached thread. Runs on the user-interface thread.
// `panel` must outlive the worker.
void LookupCommand(LookupStateRecord& state, ResultPanel& panel);
void LookupCommand(LookupStateRecord& state, ResultPanel& panel, const LookupOptions& options);

}  // namespace querka
