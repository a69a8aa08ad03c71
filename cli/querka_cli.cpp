// querka-cli: the window's lookup, or the types the user asks, printed to the
// console as text or as one JSON document. One server's lookup runs on the
// calling thread; several servers are asked at once, each on a thread of its
// own, and their answers compared. Either way the program waits for replies
// in the worker's own blocking wait and uses no CPU meanwhile. With -f, each
// line of a file is such a lookup, many at once on a pool of threads
// (many_lookups.h), each written in the file's order.
#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <memory>
#include <vector>
#include <span>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "cli/arguments.h"
#include "cli/compare.h"
#include "cli/json_output.h"
#include "cli/many_lookups.h"
#include "cli/querka_cli.h"
#include "cli/send_pacer.h"
#include "dns/mnemonic.h"
#include "dns/wire.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_worker.h"
#include "lookup/result_format.h"
#include "lookup/server_text.h"
#include "lookup/status_text.h"
#include "net/net.h"
#include "system/system_dns.h"
#include "system/thread.h"
#include "lookup/text_panel.h"
#include "text/text.h"

namespace {

enum ExitStatus : int {
    kExitReplyRead = 0,
    kExitAnsweredError = 1,
    kExitUsage = 2,
    kExitNoReply = 3,
    kExitAnswersDiffer = 4,
};

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out += separator;
        out += texts[i];
    }
    return out;
}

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
    // Each record's text is formed only for an output that prints it: the
    // JSON document, or the records of the types asked.
    bool KeepRecords = false;
    void Record(const querka::RecordView& record) override {
        if (KeepRecords) querka::cli::KeepRecord(record, Kept);
    }
    void ClearResults() override {
        Kept = {};
        TextPanel::ClearResults();
    }
    // The server named in front of each message, when the run asks several.
    std::string MessagePrefix;
    // Each message box as a line for standard error, in the order shown.
    std::string Said;

    void ShowMessage(const char* text, const char* caption) override {
        Said += MessagePrefix + caption + ": " + text + "\n";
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

int ReportUsageError(const std::string& reason) {
    std::fprintf(stderr, "querka-cli: %s\n%s", reason.c_str(), querka::cli::UsageText().c_str());
    return kExitUsage;
}

void AppendSection(std::string& out, const ConsolePanel& panel, querka::ListId list) {
    out += querka::ListName(list, panel.Reverse).Heading;
    out += ":\n";
    for (const std::string& entry : panel.Entries(list)) {
        out += "  ";
        out += entry;
        out += '\n';
    }
}

// What one lookup, of one server or several, has to say: its block for
// standard output, its lines for standard error, and its exit status.
struct LookupWords {
    std::string Out;
    std::string Err;
    int Status = kExitReplyRead;
};

// What the server answered to --nsid and --subnet, as dig writes it:
// "NSID: 6e 73 31 ("ns1")", "Client Subnet: 192.0.2.0/24/16".
void AppendOptionAnswers(std::string& out, const querka::LookupStateRecord& state) {
    const querka::cli::OptionAnswers answers = querka::cli::ReadOptionAnswers(querka::PlannedQueries(state));
    if (answers.Nsid) {
        out += "NSID: " + querka::NsidHex(*answers.Nsid, true) + " (\"" + querka::NsidText(*answers.Nsid) + "\")\n";
    }
    if (answers.Subnet.Family != 0) out += "Client Subnet: " + querka::ClientSubnetText(answers.Subnet) + "\n";
}

void AppendResults(std::string& out, const ConsolePanel& panel, const querka::LookupStateRecord& state) {
    out += "Status: " + panel.Status + "\n";
    AppendOptionAnswers(out, state);
    out += std::string(querka::kFieldNames[querka::ExpiresField].Heading) + ": " + panel.Expires + "\n";
    out += std::string(querka::kFieldNames[querka::NsAdminField].Heading) + ": " + panel.NsAdmin + "\n";
    for (const querka::ListId list :
         {querka::IpAddressesList, querka::MxServersList, querka::AliasNamesList, querka::NameServersList}) {
        AppendSection(out, panel, list);
    }
}

// One record on one line behind `indent`, as a zone file writes it.
void AppendRecord(std::string& out, const char* indent, const querka::cli::FoundResults::Record& record) {
    char type[querka::kMnemonicTextSize];
    char dnsClass[querka::kMnemonicTextSize];
    querka::TypeText(record.Type, type, sizeof type);
    querka::ClassText(record.Class, dnsClass, sizeof dnsClass);
    out += indent + record.Name + " " + std::to_string(record.Ttl) + " " + dnsClass + " " + type + " " + record.Data +
           "\n";
}

// The lookup of the types the user asked: each query's line and its answer
// records, or for a reply without answers the SOA of its authority section
// (which carries the negative TTL), then the Status line.
void AppendRecords(std::string& out, const ConsolePanel& panel, const querka::LookupStateRecord& state) {
    for (const querka::QueryRecord& query : querka::PlannedQueries(state)) {
        char line[querka::kQueryReportLineSize];
        querka::QueryReportLine(query, line, sizeof line);
        out += line;
        out += '\n';
        // The query's reply is the one read with its type: each type is
        // asked once.
        bool answers = false;
        for (const auto& record : panel.Kept.Records) {
            if (record.QueryType != query.Type || record.Section != querka::RecordSection::Answer) continue;
            AppendRecord(out, "  ", record);
            answers = true;
        }
        if (answers || !querka::IsAnswered(query)) continue;
        // The whole authority section, under its own heading: besides the
        // SOA of a negative answer, the name servers of a referral.
        bool heading = false;
        for (const auto& record : panel.Kept.Records) {
            if (record.QueryType != query.Type || record.Section != querka::RecordSection::Authority) continue;
            if (!heading) out += "  Authority:\n";
            heading = true;
            AppendRecord(out, "    ", record);
        }
    }
    out += "Status: " + panel.Status + "\n";
    AppendOptionAnswers(out, state);
}

// --short: the data of each query's answer records, one a line behind
// `prefix`, each reply in the order of the queries, as the records of -t
// write it.
void AppendShort(std::string& out, const ConsolePanel& panel, const querka::LookupStateRecord& state,
                 const std::string& prefix) {
    for (const querka::QueryRecord& query : querka::PlannedQueries(state)) {
        for (const auto& record : panel.Kept.Records) {
            if (record.QueryType == query.Type && record.Section == querka::RecordSection::Answer) {
                out += prefix + record.Data + "\n";
            }
        }
    }
}

// The Domain text as the Lookup command reads it: the field, blanks trimmed.
std::string DomainAsRead(ConsolePanel& panel) {
    std::array<char, querka::kDomainInputSize> input{};
    const std::size_t length = panel.ReadDomainText(input.data(), input.size());
    return std::string(querka::TrimBlanks(std::string_view(input.data(), length)));
}

// One lookup of the run: one server, its panel and its state.
struct ServerRun : querka::ThreadStart {
    std::string Server;  // as given; empty for the system's
    ConsolePanel Panel;
    querka::LookupStateRecord* State = nullptr;
    std::unique_ptr<querka::LookupStateRecord> OwnState;  // when the run asks several servers
    querka::LookupOptions Options;
    bool Short = false;       // --short
    std::string ShortPrefix;  // in front of each line of --short: with -f, the line's domain and a blank
    std::string Domain;       // the Domain text as the Lookup command read it

    int ExitStatus() const { return RowOf(State->Outcome).exitStatus; }
};

void RunLookup(querka::ThreadStart* start) {
    auto* run = static_cast<ServerRun*>(start);
    querka::LookupCommand(*run->State, run->Panel, run->Options);
    run->Domain = DomainAsRead(run->Panel);
}

// The lookup as the JSON document tells it. A lookup that never started (no
// server known, or a domain refused) has no server address; a reply read
// answered the first query with NOERROR.
void WriteJsonLookup(querka::cli::JsonWriter& json, const ServerRun& run) {
    const querka::LookupStateRecord& state = *run.State;
    querka::cli::JsonLookup lookup;
    lookup.Domain = run.Domain;
    lookup.Server = state.ServerAddress;
    lookup.Transport = querka::TransportName(state.ServerTransport);
    lookup.Port = state.ServerPort;
    if (state.ServerTransport == querka::TransportKind::Tls) {
        lookup.Tls = &state.TlsResult;
        lookup.AuthenticationName = state.Tls.AuthenticationName;
        if (state.Tls.AuthenticationName.empty()) {
            char address[querka::net::kAddressTextSize];
            querka::net::FormatAddress(state.Tls.AuthenticationAddress, address, sizeof address);
            lookup.AuthenticationAddressText = address;
        }
    }
    lookup.Status = run.Panel.Status;
    lookup.Outcome = RowOf(state.Outcome).json;
    if (state.Outcome == querka::LookupOutcome::ReplyRead) lookup.ResponseCode = 0;
    if (state.Outcome == querka::LookupOutcome::ErrorAnswered) lookup.ResponseCode = state.ResponseCode;
    if (querka::AnyQuerySent(state)) lookup.ElapsedMilliseconds = state.ElapsedMilliseconds;
    lookup.Queries = querka::PlannedQueries(state);
    if (state.Outcome != querka::LookupOutcome::NotRun && state.Reverse) lookup.ReverseName = state.DomainText.data();
    lookup.Asked = &run.Options;
    lookup.Answers = querka::cli::ReadOptionAnswers(lookup.Queries);
    querka::cli::WriteLookup(json, lookup, run.Panel.Kept, run.Panel.Messages);
}

// The lookup's text: what the window would show, or with types asked each
// query's records, or with --short only their data. The server's answers
// to the options follow the Status line.
void AppendLookupText(std::string& out, const ServerRun& run) {
    if (run.Short) {
        AppendShort(out, run.Panel, *run.State, run.ShortPrefix);
        return;
    }
    // Over TCP and TLS, how the server was reached.
    char transport[querka::kQueryReportSize];
    if (querka::TransportLine(*run.State, transport, sizeof transport) > 0) {
        out += "Transport: ";
        out += transport;
        out += '\n';
    }
    if (run.Options.Types.empty()) {
        AppendResults(out, run.Panel, *run.State);
    } else {
        AppendRecords(out, run.Panel, *run.State);
    }
}

// For standard error, the response code of a lookup whose server answered
// with an error, naming the server when the run asks several. With --short,
// whose output has no Status line, also the status of a lookup that read no
// reply and showed no message box that says why.
void ReportErrorAnswer(const ServerRun& run, bool several, std::string& err) {
    const std::string server = several ? run.Server + " " : std::string("the server ");
    if (run.State->Outcome == querka::LookupOutcome::ErrorAnswered) {
        char code[querka::kMnemonicTextSize];
        querka::ResponseCodeText(run.State->ResponseCode, code, sizeof code);
        err += "querka-cli: " + server + "answered " + code + "\n";
    } else if (run.Short && run.State->Outcome != querka::LookupOutcome::ReplyRead && run.Panel.Messages.empty()) {
        err += "querka-cli: " + (several ? run.Panel.MessagePrefix : std::string()) + run.Panel.Status + "\n";
    }
}

// One line of the summary: the field, then what each group of servers holds
// that not every group does, and how many values all of them share.
void AppendDifference(std::string& out, const querka::cli::Difference& difference) {
    std::vector<std::string> common = difference.Groups.front().Values;
    for (const auto& group : difference.Groups) {
        std::vector<std::string> shared;
        std::set_intersection(common.begin(), common.end(), group.Values.begin(), group.Values.end(),
                              std::back_inserter(shared));
        common = std::move(shared);
    }
    out += "  " + difference.Heading + ":";
    for (std::size_t g = 0; g < difference.Groups.size(); ++g) {
        const auto& group = difference.Groups[g];
        std::vector<std::string> own;
        std::set_difference(group.Values.begin(), group.Values.end(), common.begin(), common.end(),
                            std::back_inserter(own));
        out += g == 0 ? " " : "; ";
        out += own.empty() ? std::string("nothing more") : Joined(own, ", ");
        out += " from " + Joined(group.Servers, ", ");
    }
    if (!common.empty()) out += " (and " + std::to_string(common.size()) + " in common)";
    out += '\n';
}

// Several servers asked at once, each lookup on a thread of its own, then
// one block per server in the order given and what their answers say
// together.
void RunSeveral(std::vector<std::unique_ptr<ServerRun>>& runs, bool json, LookupWords& words) {
    // One deadline for the whole run, the lookup's 20 s from now: a server
    // whose name takes long to resolve has that much less for its replies.
    const auto endBy = std::chrono::steady_clock::now() + querka::DurationOf(runs.front()->Options.LookupDeadline);
    std::vector<querka::ThreadStart*> starts;
    starts.reserve(runs.size());
    for (auto& run : runs) {
        run->Options.SharedDeadline = endBy;
        starts.push_back(run.get());
    }
    querka::RunThreadsTogether(starts.data(), starts.size());

    std::vector<querka::cli::ServerAnswers> answers;
    bool allRead = true;
    int worst = kExitReplyRead;
    for (const auto& run : runs) {
        const querka::LookupOutcome outcome = run->State->Outcome;
        const bool answered =
            outcome == querka::LookupOutcome::ReplyRead || outcome == querka::LookupOutcome::ErrorAnswered;
        answers.push_back({run->Server, answered, &run->Panel, &run->Panel.Kept, querka::PlannedQueries(*run->State)});
        allRead = allRead && run->ExitStatus() == kExitReplyRead;
        worst = std::max(worst, run->ExitStatus());
    }
    const std::size_t compared = static_cast<std::size_t>(
        std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.Answered; }));
    const std::vector<querka::cli::Difference> differences =
        querka::cli::CompareAnswers(answers, runs.front()->Options.Types);

    if (json) {
        querka::cli::JsonWriter out;
        out.BeginObject();
        out.Key("servers");
        out.BeginArray();
        for (const auto& run : runs) WriteJsonLookup(out, *run);
        out.EndArray();
        out.Key("agree");
        if (compared < 2) {
            out.Null();
        } else {
            out.Bool(differences.empty());
        }
        out.Key("differences");
        out.BeginArray();
        for (const auto& difference : differences) {
            out.BeginObject();
            out.Key("field");
            out.String(difference.Field);
            out.Key("values");
            out.BeginArray();
            for (const auto& group : difference.Groups) {
                out.BeginObject();
                out.Key("servers");
                out.Strings(group.Servers);
                out.Key("values");
                out.Strings(group.Values);
                out.EndObject();
            }
            out.EndArray();
            out.EndObject();
        }
        out.EndArray();
        out.EndObject();
        words.Out += out.Text() + "\n";
    } else {
        std::string out;
        for (const auto& run : runs) {
            out += "Server: " + run->Server + "\n";
            AppendLookupText(out, *run);
            out += '\n';
        }
        if (compared < 2) {
            out += "Answers not compared: fewer than two servers answered\n";
        } else if (differences.empty()) {
            out += "Answers agree\n";
        } else {
            out += "Answers differ:\n";
            for (const auto& difference : differences) AppendDifference(out, difference);
        }
        // The servers asked that did not answer; a lookup that never ran (a
        // domain DNS cannot carry) asked no one.
        std::vector<std::string> silent;
        for (const auto& run : runs) {
            if (run->State->Outcome == querka::LookupOutcome::NoReply) silent.push_back(run->Server);
        }
        if (!silent.empty()) out += "No reply from " + Joined(silent, ", ") + "\n";
        words.Out += out;
    }
    for (const auto& run : runs) words.Err += run->Panel.Said;
    for (const auto& run : runs) ReportErrorAnswer(*run, true, words.Err);
    if (allRead) {
        words.Status = differences.empty() ? kExitReplyRead : kExitAnswersDiffer;
    } else {
        words.Status = worst;
    }
}

// How the lookups of a run are made: what the system gives and what the
// whole run shares.
struct LookupSettings {
    std::string SystemServer;  // the system's first DNS server; empty for none
    const char* NoServerMessage = "";
    querka::SendHook BeforeSend{};
    // Each lookup has a state of its own (-f); else the one of the program.
    bool OwnState = false;
};

// The lookup that `arguments` ask, with its servers or the system's, on the
// calling thread; with several servers, each on a thread of its own. With
// --short, `shortPrefix` stands in front of each line of data.
LookupWords LookUp(const querka::cli::Arguments& arguments, const LookupSettings& settings,
                   const std::string& shortPrefix = {}) {
    const std::vector<std::string>& servers = arguments.Servers;
    const bool json = arguments.Json;
    std::vector<std::unique_ptr<ServerRun>> runs;
    for (std::size_t i = 0; i < std::max<std::size_t>(servers.size(), 1); ++i) {
        auto run = std::make_unique<ServerRun>();
        run->Entry = RunLookup;
        run->Panel.DomainInput = *arguments.Domain;
        run->Options.StartWorker = RunWorkerHere;
        run->Options.Types = arguments.Types;
        run->Options.PlainQueries = arguments.PlainQueries;
        run->Options.Shape = arguments.Shape;
        run->Options.Edns = arguments.Edns;
        run->Options.SendCookie = arguments.SendCookie;
        run->Options.Port = arguments.Port;
        run->Options.Transport = arguments.Transport;
        run->Options.LookupDeadline = arguments.Deadline;
        run->Options.BeforeSend = settings.BeforeSend;
        run->Options.Tls = arguments.Tls;
        run->Short = arguments.Short && !json;
        run->ShortPrefix = shortPrefix;
        run->Panel.KeepRecords = json || run->Short || !arguments.Types.empty();
        if (servers.size() > 1 || settings.OwnState) {
            run->OwnState = std::make_unique<querka::LookupStateRecord>();
            run->State = run->OwnState.get();
        } else {
            // The one lookup of the program: no server address until its worker has one.
            run->State = &querka::LookupState;
            run->State->ServerAddress = {};
        }
        if (!servers.empty()) run->Server = servers[i];
        runs.push_back(std::move(run));
    }
    LookupWords words;
    if (runs.size() > 1) {
        for (auto& run : runs) {
            run->Panel.ServerInput = run->Server;
            run->Panel.MessagePrefix = run->Server + ": ";
        }
        RunSeveral(runs, json, words);
        return words;
    }

    ServerRun& run = *runs.front();
    if (!servers.empty()) {
        run.Panel.ServerInput = run.Server;
    } else if (settings.SystemServer.empty()) {
        words.Err += settings.NoServerMessage;
        run.State->Outcome = querka::LookupOutcome::NoReply;
        run.Domain = DomainAsRead(run.Panel);
        if (json) {
            querka::cli::JsonWriter out;
            WriteJsonLookup(out, run);
            words.Out += out.Text() + "\n";
        }
        words.Status = run.ExitStatus();
        return words;
    } else {
        run.Panel.ServerInput = settings.SystemServer;
    }
    RunLookup(&run);

    if (json) {
        querka::cli::JsonWriter document;
        WriteJsonLookup(document, run);
        words.Out += document.Text() + "\n";
    } else {
        AppendLookupText(words.Out, run);
    }
    words.Err += run.Panel.Said;
    ReportErrorAnswer(run, false, words.Err);
    words.Status = run.ExitStatus();
    return words;
}

// The system's first DNS server, when the lookups may need it.
std::string SystemServerFor(const querka::cli::Arguments& arguments) {
    if (!arguments.Servers.empty() && !arguments.File) return {};
    std::array<char, querka::kFieldTextSize> systemServer{};
    querka::ReadSystemNameServer(systemServer.data(), systemServer.size());
    return systemServer.data();
}

void WriteWords(const LookupWords& words) {
    std::fwrite(words.Err.data(), 1, words.Err.size(), stderr);
    std::fwrite(words.Out.data(), 1, words.Out.size(), stdout);
    std::fflush(stdout);
}

// The first server text that does not read as one, as a usage error's
// reason: it is the user's to mend, before anything is sent. An empty one is
// the lookup's to report, as the window's empty field is.
std::string ServerTextFault(const std::vector<std::string>& servers) {
    for (const std::string& server : servers) {
        querka::ServerChoice choice;
        const querka::ServerTextError error = querka::ParseServerText(querka::TrimBlanks(server), &choice);
        if (error != querka::ServerTextError::None && error != querka::ServerTextError::Empty) {
            return "server " + server + ": " + querka::ServerTextErrorText(error);
        }
    }
    return {};
}

// An option that a line of the file may not give: those of the whole run.
std::string RunOptionOf(const querka::cli::Arguments& line) {
    if (line.Help) return "-h";
    if (line.Json) return "--json";
    if (line.File) return "-f";
    if (line.Parallel) return "--parallel";
    if (line.Rate) return "--rate";
    return {};
}

// The domain in front of a line of --short with -f: as the Lookup command
// reads it, blanks trimmed, and a blank inside it (a name quoted on its line)
// written as a zone file escapes it, so that the first blank of the line
// always ends the name.
std::string NameInFront(std::string_view domain) {
    std::string name;
    for (const char c : querka::TrimBlanks(domain)) {
        if (c == ' ' || c == '\t') {
            const auto escape = querka::DecimalEscape(static_cast<std::uint8_t>(c));
            name.append(escape.data(), escape.size());
        } else {
            name += c;
        }
    }
    return name;
}

// Each line of `err` with `name` in it: after "querka-cli: " where the line
// begins with it, else in front.
std::string NamedLines(std::string_view err, const std::string& name) {
    constexpr std::string_view kProgram = "querka-cli: ";
    std::string out;
    while (!err.empty()) {
        const std::size_t end = std::min(err.find('\n'), err.size() - 1) + 1;
        std::string_view line = err.substr(0, end);
        err.remove_prefix(end);
        if (line.starts_with(kProgram)) {
            out += kProgram;
            line.remove_prefix(kProgram.size());
        }
        out += name + ": ";
        out += line;
    }
    return out;
}

// The line's lookup: its words read as a command line's, behind the options
// of the command line that shape each lookup, so that its options add to
// those (its types to theirs, up to 16 together) and its servers replace the
// command line's. A line that does not parse, or whose server text does not
// read as one, is refused with its number and reason.
void RunFileLine(const querka::cli::Arguments& run, const LookupSettings& settings, querka::cli::LineJob& job) {
    std::vector<std::string_view> words(run.LookupWords.begin(), run.LookupWords.end());
    words.insert(words.end(), job.Words.begin(), job.Words.end());
    std::variant<querka::cli::Arguments, querka::cli::UsageError> parsed = querka::cli::ParseArguments(words);
    std::string reason;
    if (const auto* error = std::get_if<querka::cli::UsageError>(&parsed)) reason = error->Reason;
    if (reason.empty()) {
        const querka::cli::Arguments& read = std::get<querka::cli::Arguments>(parsed);
        const std::string option = RunOptionOf(read);
        reason =
            option.empty() ? ServerTextFault(read.Servers) : option + " is an option of the whole run, not of a line";
    }
    if (!reason.empty()) {
        job.Err = "querka-cli: line " + std::to_string(job.Number) + ": " + reason + "\n";
        job.ExitStatus = kExitUsage;
        return;
    }
    querka::cli::Arguments& line = std::get<querka::cli::Arguments>(parsed);
    line.Json = run.Json;
    if (line.Servers.empty()) line.Servers = run.Servers;
    // --short: no block, but each line of data and of standard error with
    // the domain in front; an empty one's status says it all.
    const bool dataAlone = line.Short && !line.Json;
    const std::string name = dataAlone ? NameInFront(*line.Domain) : std::string();
    LookupWords lookup = LookUp(line, settings, dataAlone ? name + " " : std::string());
    if (dataAlone && !name.empty()) lookup.Err = NamedLines(lookup.Err, name);
    if (run.Json || dataAlone) {
        job.Out = std::move(lookup.Out);
    } else {
        job.Out = "Domain: " + *line.Domain + "\n" + lookup.Out + "\n";
    }
    job.Err = std::move(lookup.Err);
    job.ExitStatus = lookup.Status;
}

// -f: the file's lines looked up, many at once.
int RunFile(const querka::cli::Arguments& arguments, const SystemParts& system) {
    const std::string& name = *arguments.File;
    std::FILE* input = name == "-" ? stdin : system.OpenFile(name.c_str());
    if (input == nullptr) {
        std::fprintf(stderr, "querka-cli: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
        return kExitUsage;
    }
    // A folder, or a file that cannot be read, ends the run before it starts.
    const int first = std::getc(input);
    if (first == EOF && std::ferror(input) != 0) {
        std::fprintf(stderr, "querka-cli: cannot read %s: %s\n", name.c_str(), std::strerror(errno));
        if (input != stdin) std::fclose(input);
        return kExitUsage;
    }
    if (first != EOF) std::ungetc(first, input);

    querka::net::Startup();
    LookupSettings settings;
    settings.SystemServer = SystemServerFor(arguments);
    settings.NoServerMessage = system.NoServerMessage;
    settings.OwnState = true;
    std::unique_ptr<querka::cli::SendPacer> pacer;
    if (arguments.Rate) {
        pacer = std::make_unique<querka::cli::SendPacer>(*arguments.Rate);
        settings.BeforeSend = pacer->Hook();
    }
    querka::cli::ManyLookups many;
    many.Input = input;
    many.InputName = name;
    many.Parallel = arguments.Parallel.value_or(querka::cli::kDefaultParallel);
    // With --rate Q, no more than Q lookups at once: their first sends then
    // wait their turns for a second or so at most, well inside a deadline.
    if (arguments.Rate) many.Parallel = std::min<std::size_t>(many.Parallel, *arguments.Rate);
    many.RunLine = [&arguments, &settings](querka::cli::LineJob& job) { RunFileLine(arguments, settings, job); };
    many.Progress = system.ErrorIsTerminal;
    many.CatchInterrupt = true;
    const int status = querka::cli::RunManyLookups(many);
    if (input != stdin) std::fclose(input);
    querka::net::Cleanup();
    return status;
}

}  // namespace

int Run(int argc, char** argv, const SystemParts& system) {
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    std::variant<querka::cli::Arguments, querka::cli::UsageError> parsed = querka::cli::ParseArguments(words);
    if (const auto* error = std::get_if<querka::cli::UsageError>(&parsed)) return ReportUsageError(error->Reason);
    const querka::cli::Arguments& arguments = std::get<querka::cli::Arguments>(parsed);
    if (arguments.Help) {
        std::fputs(querka::cli::UsageText().c_str(), stdout);
        return 0;
    }
    const std::string fault = ServerTextFault(arguments.Servers);
    if (!fault.empty()) return ReportUsageError(fault);
    if (arguments.Tls.Insecure) {
        std::fputs("querka-cli: --tls-insecure: the certificates of tls:// servers are not checked\n", stderr);
    }
    if (arguments.File) return RunFile(arguments, system);
    if (arguments.Parallel || arguments.Rate) {
        return ReportUsageError(std::string(arguments.Parallel ? "--parallel" : "--rate") + " needs -f");
    }

    // Before the system's server is read: on Windows its text comes from Winsock.
    querka::net::Startup();
    LookupSettings settings;
    settings.SystemServer = SystemServerFor(arguments);
    settings.NoServerMessage = system.NoServerMessage;
    const LookupWords lookup = LookUp(arguments, settings);
    querka::net::Cleanup();
    WriteWords(lookup);
    return lookup.Status;
}
