// querka-cli DOMAIN [SERVER]: one lookup, the same as the window's, printed
// to the console. The lookup runs on the calling thread, so the program waits
// for replies in the worker's own blocking wait and uses no CPU meanwhile.
#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/json_output.h"
#include "cli/querka_cli.h"
#include "dns/mnemonic.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_worker.h"
#include "lookup/result_format.h"
#include "lookup/status_text.h"
#include "net/net.h"
#include "system/system_dns.h"
#include "lookup/text_panel.h"
#include "text/text.h"

namespace {

constexpr const char* kUsage =
    "Usage: querka-cli DOMAIN [SERVER]\n"
    "Asks the DNS server SERVER (an IPv4 or IPv6 address or a host name; by\n"
    "default the system's first DNS server) for the addresses and mail exchangers\n"
    "of DOMAIN and prints what the replies hold. A DOMAIN in another script\n"
    "(UTF-8) is asked for in its A-label form (xn--...); a DOMAIN that is an\n"
    "IPv4 or IPv6 address is asked for its host names (PTR).\n"
    "  --json      write one JSON document instead of the text, whatever the\n"
    "              outcome (the exit status stays the same)\n"
    "  --no-edns   send plain queries, without EDNS (no OPT record, no cookie,\n"
    "              no AD bit), for a server that takes no others\n"
    "  -h, --help  show this help and exit\n"
    "  --          end of the options (for a DOMAIN that begins with -)\n"
    "Exit status:\n"
    "  0  a reply was read\n"
    "  1  the server answered with an error (the response code on stderr),\n"
    "     or DOMAIN is empty or not a name DNS can carry\n"
    "  2  usage: an unknown option, no DOMAIN or too many arguments\n"
    "  3  no reply or a network failure: the server was silent, refused or\n"
    "     unreachable, its name was not found, or no server is known\n";

enum ExitStatus : int {
    kExitReplyRead = 0,
    kExitAnsweredError = 1,
    kExitUsage = 2,
    kExitNoReply = 3,
};

// The panel of the console: the text panel, with each message box written to
// standard error as it comes, and each finding kept for the JSON document.
class ConsolePanel : public querka::TextPanel {
public:
    querka::cli::FoundResults Kept;

    // One reading of the clock for both outputs: the JSON's expires is the
    // text's Expires to the second.
    void Found(const querka::Finding& finding) override {
        const querka::CalendarTime now = querka::CalendarNow();
        querka::cli::Keep(finding, now, Kept);
        querka::ShowFinding(finding, now, *this);
    }
    void ClearResults() override {
        Kept = {};
        TextPanel::ClearResults();
    }
    void ShowMessage(const char* text, const char* caption) override {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        TextPanel::ShowMessage(text, caption);
    }
};

// The worker, run to its end before the Lookup command returns.
bool RunWorkerHere(querka::LookupStateRecord& state, querka::ResultPanel& panel) {
    querka::LookupWorker(state, panel);
    return true;
}

// What a lookup's outcome becomes: the exit status and the JSON outcome, in
// the order of LookupOutcome. A lookup that never ran had its name refused by
// the Lookup command.
struct OutcomeRow {
    int exitStatus;
    const char* json;
};

constexpr OutcomeRow kOutcomeRows[] = {
    {kExitAnsweredError, "error"},  // NotRun
    {kExitReplyRead, "reply"},      // ReplyRead
    {kExitAnsweredError, "error"},  // ErrorAnswered
    {kExitNoReply, "no-reply"},     // NoReply
};
static_assert(std::size(kOutcomeRows) == static_cast<std::size_t>(querka::LookupOutcome::NoReply) + 1);

const OutcomeRow& RowOf(querka::LookupOutcome outcome) { return kOutcomeRows[static_cast<std::size_t>(outcome)]; }

int UsageError(const std::string& reason) {
    std::fprintf(stderr, "querka-cli: %s\n%s", reason.c_str(), kUsage);
    return kExitUsage;
}

void AppendSection(std::string& out, const char* heading, const ConsolePanel& panel,
                   querka::ListId list) {
    out += heading;
    out += ":\n";
    for (const std::string& entry : panel.Entries(list)) {
        out += "  ";
        out += entry;
        out += '\n';
    }
}

void WriteOut(const std::string& out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void PrintResults(const ConsolePanel& panel) {
    std::string out;
    out += "Status: " + panel.Status + "\n";
    out += "Expires: " + panel.Expires + "\n";
    out += "NS Admin: " + panel.NsAdmin + "\n";
    AppendSection(out, querka::AddressListHeading(panel.Reverse), panel, querka::IpAddressesList);
    AppendSection(out, "MX Servers", panel, querka::MxServersList);
    AppendSection(out, "Alias Names", panel, querka::AliasNamesList);
    AppendSection(out, "Name Servers", panel, querka::NameServersList);
    WriteOut(out);
}

// The Domain text as the Lookup command reads it: the field, blanks trimmed.
std::string DomainAsRead(ConsolePanel& panel) {
    std::array<char, querka::kDomainInputSize> input{};
    const std::size_t length = panel.ReadDomainText(input.data(), input.size());
    return std::string(querka::TrimBlanks(std::string_view(input.data(), length)));
}

// The JSON document of the lookup. A lookup that never started (no server
// known, or a domain refused) has no server address; a reply read answered
// the address query with NOERROR.
void PrintJson(ConsolePanel& panel, const querka::LookupStateRecord& state) {
    querka::cli::JsonLookup lookup;
    const std::string domain = DomainAsRead(panel);
    lookup.Domain = domain;
    lookup.Server = state.ServerAddress;
    lookup.Status = panel.Status;
    lookup.Outcome = RowOf(state.Outcome).json;
    if (state.Outcome == querka::LookupOutcome::ReplyRead) lookup.ResponseCode = 0;
    if (state.Outcome == querka::LookupOutcome::ErrorAnswered) lookup.ResponseCode = state.ResponseCode;
    if (querka::AnyQuerySent(state)) lookup.ElapsedMilliseconds = state.ElapsedMilliseconds;
    lookup.Queries = querka::PlannedQueries(state);
    if (state.Outcome != querka::LookupOutcome::NotRun && state.Reverse) lookup.ReverseName = state.DomainText.data();
    WriteOut(querka::cli::JsonDocument(lookup, panel.Kept, panel.Messages));
}

}  // namespace

int Run(int argc, char** argv) {
    // Operands: the domain and the server. "--" ends the options.
    const char* operands[2] = {};
    int count = 0;
    bool optionsEnd = false;
    bool json = false;
    bool plainQueries = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnd && (arg == "-h" || arg == "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg == "--json") {
            json = true;
        } else if (!optionsEnd && arg == "--no-edns") {
            plainQueries = true;
        } else if (!optionsEnd && arg.size() > 1 && arg.front() == '-') {
            return UsageError("unknown option " + std::string(arg));
        } else if (count == 2) {
            return UsageError("unexpected argument " + std::string(arg));
        } else {
            operands[count++] = argv[i];
        }
    }
    if (count == 0) return UsageError("no DOMAIN given");

    // Before the system's server is read: on Windows its text comes from Winsock.
    querka::net::Startup();
    ConsolePanel panel;
    panel.DomainInput = operands[0];
    // The one lookup of the program: no server address until its worker has one.
    querka::LookupStateRecord& state = querka::LookupState;
    state.ServerAddress = {};
    if (count == 2) {
        panel.ServerInput = operands[1];
    } else {
        std::array<char, querka::kFieldTextSize> server{};
        querka::ReadSystemNameServer(server.data(), server.size());
        panel.ServerInput = server.data();
        if (panel.ServerInput.empty()) {
            std::fputs(kNoServerMessage, stderr);
            querka::net::Cleanup();
            state.Outcome = querka::LookupOutcome::NoReply;
            if (json) PrintJson(panel, state);
            return RowOf(state.Outcome).exitStatus;
        }
    }

    querka::LookupOptions options;
    options.StartWorker = RunWorkerHere;
    options.PlainQueries = plainQueries;
    querka::LookupCommand(state, panel, options);
    querka::net::Cleanup();

    if (json) {
        PrintJson(panel, state);
    } else {
        PrintResults(panel);
    }
    if (state.Outcome == querka::LookupOutcome::ErrorAnswered) {
        char code[querka::kMnemonicTextSize];
        querka::ResponseCodeText(state.ResponseCode, code, sizeof code);
        std::fprintf(stderr, "querka-cli: the server answered %s\n", code);
    }
    return RowOf(state.Outcome).exitStatus;
}
