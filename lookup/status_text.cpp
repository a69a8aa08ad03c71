// The status line's texts, one table, and the texts made from a lookup's
// figures.
#include "lookup/status_text.h"

#include <array>
#include <cstdio>

#include "dns/mnemonic.h"
#include "text/text.h"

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

// The longest line: "\r\n", the longest type and response code, a time of
// 20 digits, and every addition at its longest.
static_assert(kQueryReportLineSize >= sizeof "\r\n" - 1 + kMnemonicTextSize - 1 + sizeof ": " - 1 + kMnemonicTextSize -
                                          1 + sizeof " in 18446744073709551615 ms" - 1 + sizeof ", sent 255 times" - 1 +
                                          sizeof ", TCP" - 1 + sizeof ", authenticated" - 1 + sizeof ", no cookie" - 1 +
                                          1);

const char* StatusText(LookupStatus status) { return kStatusTexts[static_cast<std::size_t>(status)]; }

std::size_t ResultsFromText(const net::Address& server, char* out, std::size_t capacity) {
    char address[net::kAddressTextSize];
    net::FormatAddress(server, address, sizeof address);
    return ResultsFromText(address, out, capacity);
}

std::size_t ResultsFromText(const net::Address& server, std::int64_t milliseconds, char* out, std::size_t capacity) {
    char address[net::kAddressTextSize];
    net::FormatAddress(server, address, sizeof address);
    return ResultsFromText(address, milliseconds, out, capacity);
}

std::size_t ResultsFromText(const char* server, char* out, std::size_t capacity) {
    return Written(std::snprintf(out, capacity, "Results From %s", server), capacity);
}

std::size_t ResultsFromText(const char* server, std::int64_t milliseconds, char* out, std::size_t capacity) {
    return Written(std::snprintf(out, capacity, "Results From %s in %lld ms", server,
                                 static_cast<long long>(milliseconds)),
                   capacity);
}

std::size_t UsingServerText(const char* server, char* out, std::size_t capacity) {
    return Written(std::snprintf(out, capacity, "Using DNS Server %s", server), capacity);
}

std::size_t QueryReportLine(const QueryRecord& query, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    char came[kMnemonicTextSize];
    switch (query.Outcome) {
    case QueryOutcome::NotSent: std::snprintf(came, sizeof came, "not sent"); break;
    case QueryOutcome::NoReply: std::snprintf(came, sizeof came, "no reply"); break;
    case QueryOutcome::Reply:
    case QueryOutcome::Error: ResponseCodeText(query.ResponseCode, came, sizeof came); break;
    }
    char type[kMnemonicTextSize];
    TypeText(query.Type, type, sizeof type);
    std::size_t used = Written(std::snprintf(out, capacity, "%s: %s", type, came), capacity);
    if (IsAnswered(query)) {
        used += Written(std::snprintf(out + used, capacity - used, " in %lld ms",
                                      static_cast<long long>(query.Milliseconds)),
                        capacity - used);
    }
    if (query.Sends > 1) {
        used +=
            Written(std::snprintf(out + used, capacity - used, ", sent %u times", static_cast<unsigned>(query.Sends)),
                    capacity - used);
    }
    if (query.Tcp) used += Written(std::snprintf(out + used, capacity - used, ", TCP"), capacity - used);
    if (IsAnswered(query) && query.Authenticated) {
        used += Written(std::snprintf(out + used, capacity - used, ", authenticated"), capacity - used);
    }
    if (query.ClimbedDown) {
        const char* rung = query.Edns == EdnsRung::Plain ? ", no EDNS" : ", no cookie";
        used += Written(std::snprintf(out + used, capacity - used, "%s", rung), capacity - used);
    }
    return used;
}

std::size_t TransportLine(const LookupStateRecord& state, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    out[0] = '\0';
    if (state.ServerTransport == TransportKind::Udp) return 0;
    const bool tls = state.ServerTransport == TransportKind::Tls;
    const TlsReport& report = state.TlsResult;
    char address[net::kAddressTextSize];
    net::FormatAddress(state.ServerAddress, address, sizeof address);
    TextWriter line({out, capacity});
    line.Append(tls ? "TLS" : "TCP");
    if (tls && report.Version[0] != '\0') {
        line.Append(" ");
        line.Append(report.Version + 4);  // "TLS 1.3": the number
    }
    line.Append(" to ");
    line.Append(address);
    if (state.ServerPort != (tls ? kDnsOverTlsPort : kDnsPort)) {
        line.Append(" port ");
        line.AppendNumber(state.ServerPort);
    }
    const char* fault = tls && report.Error != TlsError::None ? TlsErrorText(report.Error) : state.StreamFault;
    if (fault[0] != '\0') {
        line.Append(": ");
        line.Append(fault);
        return line.Length;
    }
    if (!tls) return line.Length;
    if (state.Tls.Insecure) {
        line.Append(", certificate not checked");
        return line.Length;
    }
    if (report.Verified) {
        char checked[net::kAddressTextSize];
        net::FormatAddress(state.Tls.AuthenticationAddress, checked, sizeof checked);
        line.Append(", certificate of ");
        line.Append(state.Tls.AuthenticationName.empty() ? checked : state.Tls.AuthenticationName.c_str());
        line.Append(" verified");
    }
    if (report.PinMatched == 1) line.Append(", key matches the pin");
    return line.Length;
}

std::size_t QueryReport(const LookupStateRecord& state, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::size_t length = TransportLine(state, out, capacity);
    const std::span<const QueryRecord> queries = PlannedQueries(state);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        char line[kQueryReportLineSize];
        QueryReportLine(queries[i], line, sizeof line);
        length += Written(std::snprintf(out + length, capacity - length, "%s%s", length == 0 ? "" : "\r\n", line),
                          capacity - length);
    }
    return length;
}

}  // namespace querka
