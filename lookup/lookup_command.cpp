// The Lookup command: checks the input, empties the results and starts the
// worker thread.
#include "lookup/lookup_command.h"

#include "dns/query.h"
#include "lookup/lookup_worker.h"
#include "lookup/status_text.h"
#include "system/idn.h"
#include "system/thread.h"
#include "text/text.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

namespace querka {

namespace {

// The worker's thread start and its arguments: the one allocation of a
// start, which the worker's thread frees.
struct WorkerStart : ThreadStart {
    LookupStateRecord* State;
    ResultPanel* Panel;
};

void RunWorker(ThreadStart* start) {
    auto* arguments = static_cast<WorkerStart*>(start);
    LookupStateRecord& state = *arguments->State;
    ResultPanel& panel = *arguments->Panel;
    delete arguments;  // before the worker's last act, which must stay its last
    LookupWorker(state, panel);
}

// A forward lookup asks for the addresses of both families and the mail
// exchangers; the address query decides.
constexpr std::uint16_t kForwardQueries[] = {kTypeA, kTypeMX, kTypeAAAA};
// A reverse lookup asks for the host names alone.
constexpr std::uint16_t kReverseQueries[] = {kTypePTR};

}  // namespace

void PlanQueries(LookupStateRecord& state, std::span<const std::uint16_t> types) {
    state.QueryCount = std::min(types.size(), kMaxQueries);
    for (std::size_t i = 0; i < state.Queries.size(); ++i) {
        QueryRecord& query = state.Queries[i];
        query.Type = i < state.QueryCount ? types[i] : 0;
        query.Query = {};
        query.Reply.clear();
        query.Reply.shrink_to_fit();
        query.Outcome = QueryOutcome::NotSent;
        query.ResponseCode = 0;
        query.Sends = 0;
        query.ScheduledSends = 0;
        query.PacedSends = 0;
        query.LastSend = {};
        query.Tcp = false;
        query.Edns = EdnsRung::Cookie;
        query.ClimbedDown = false;
        query.CookieRetried = false;
        query.ReplyEdns = false;
        query.Authenticated = false;
        query.Handled = false;
        query.Milliseconds = 0;
    }
    state.ElapsedMilliseconds = 0;
    state.ResponseCode = 0;
}

bool StartWorkerThread(LookupStateRecord& state, ResultPanel& panel) {
    auto* arguments = new (std::nothrow) WorkerStart{{RunWorker}, &state, &panel};
    if (arguments == nullptr) return false;
    if (!StartDetachedThread(arguments)) {
        delete arguments;
        return false;
    }
    return true;
}

void LookupCommand(LookupStateRecord& state, ResultPanel& panel) { LookupCommand(state, panel, LookupOptions{}); }

void LookupCommand(LookupStateRecord& state, ResultPanel& panel, const LookupOptions& options) {
    // The Domain field in UTF-8: its 255 characters take at most 3 bytes each.
    std::array<char, kDomainInputSize> input{};
    const std::size_t length = panel.ReadDomainText(input.data(), input.size());
    const std::string_view domain = TrimBlanks(std::string_view(input.data(), length));
    if (domain.empty()) {
        panel.SetStatus(StatusText(LookupStatus::NoDomain));
        return;
    }
    if (state.LookupInProgress.load(std::memory_order_acquire)) {
        panel.SetStatus(StatusText(LookupStatus::InProgress));
        return;
    }
    // An address typed as the domain asks for its host names. A name that
    // cannot be converted or that DNS cannot carry starts nothing; the last
    // results stay.
    const bool reverse = ReverseLookupName(domain, state.DomainText.data(), state.DomainText.size());
    if ((!reverse && !DomainToAscii(domain, state.DomainText.data(), state.DomainText.size())) ||
        !EncodeQueryName(state.DomainText.data(), state.EncodedName)) {
        panel.SetStatus(StatusText(LookupStatus::InvalidDomain));
        return;
    }
    panel.ClearResults();
    panel.SetReverse(reverse);
    panel.SetStatus(StatusText(LookupStatus::Sending));
    state.Reverse = reverse;
    state.TypesAsked = !options.Types.empty();
    if (state.TypesAsked) {
        PlanQueries(state, options.Types);
    } else {
        PlanQueries(state, reverse ? std::span<const std::uint16_t>(kReverseQueries) : kForwardQueries);
    }
    state.LookupDeadline = options.LookupDeadline;
    state.SharedDeadline = options.SharedDeadline;
    state.PlainQueries = options.PlainQueries;
    state.Shape = options.Shape;
    state.EdnsAsked = options.Edns;
    state.SendCookie = options.SendCookie;
    state.ServerPort = options.Port;
    state.ServerTransport = options.Transport;
    state.BeforeSend = options.BeforeSend;
    state.Tls = options.Tls;
    state.Outcome = LookupOutcome::NotRun;
    state.LookupInProgress.store(true, std::memory_order_release);
    if (!options.StartWorker(state, panel)) {
        state.LookupInProgress.store(false, std::memory_order_release);
        panel.SetStatus(StatusText(LookupStatus::LookupFailed));
    }
}

}  // namespace querka
