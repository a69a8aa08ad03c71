// querka-cli: the window's lookup, or the types the user asks, printed to the
// console as text or as one JSON document. One server's lookup runs on the
// calling thread; several servers are asked at once, each on a thread of its
// own, and their answers compared. Either way the program waits for replies
// in the worker's own blocking wait and uses no CPU meanwhile.
#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <memory>
#include <vector>
#include <span>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "cli/arguments.h"
#include "cli/compare.h"
#include "cli/json_output.h"
#include "cli/querka_cli.h"
#include "dns/mnemonic.h"
#include "lookup/lookup_command.h"
#include "lookup/lookup_worker.h"
#include "lookup/result_format.h"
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

    void ShowMessage(const char* text, const char* caption) override {
        std::fprintf(stderr, "%s%s: %s\n", MessagePrefix.c_str(), caption, text);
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

void WriteOut(const std::string& out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void AppendResults(std::string& out, const ConsolePanel& panel) {
    out += "Status: " + panel.Status + "\n";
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
    std::string Domain;  // the Domain text as the Lookup command read it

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
    lookup.Status = run.Panel.Status;
    lookup.Outcome = RowOf(state.Outcome).json;
    if (state.Outcome == querka::LookupOutcome::ReplyRead) lookup.ResponseCode = 0;
    if (state.Outcome == querka::LookupOutcome::ErrorAnswered) lookup.ResponseCode = state.ResponseCode;
    if (querka::AnyQuerySent(state)) lookup.ElapsedMilliseconds = state.ElapsedMilliseconds;
    lookup.Queries = querka::PlannedQueries(state);
    if (state.Outcome != querka::LookupOutcome::NotRun && state.Reverse) lookup.ReverseName = state.DomainText.data();
    querka::cli::WriteLookup(json, lookup, run.Panel.Kept, run.Panel.Messages);
}

// The lookup's text: what the window would show, or with types asked each
// query's records.
void AppendLookupText(std::string& out, const ServerRun& run) {
    if (run.Options.Types.empty()) {
        AppendResults(out, run.Panel);
    } else {
        AppendRecords(out, run.Panel, *run.State);
    }
}

// On standard error, the response code of a lookup whose server answered
// with an error, naming the server when the run asks several.
void ReportErrorAnswer(const ServerRun& run, bool several) {
    if (run.State->Outcome != querka::LookupOutcome::ErrorAnswered) return;
    char code[querka::kMnemonicTextSize];
    querka::ResponseCodeText(run.State->ResponseCode, code, sizeof code);
    if (several) {
        std::fprintf(stderr, "querka-cli: %s answered %s\n", run.Server.c_str(), code);
    } else {
        std::fprintf(stderr, "querka-cli: the server answered %s\n", code);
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
int RunSeveral(std::vector<std::unique_ptr<ServerRun>>& runs, bool json) {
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
        WriteOut(out.Text() + "\n");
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
        WriteOut(out);
    }
    for (const auto& run : runs) ReportErrorAnswer(*run, true);
    if (allRead) return differences.empty() ? kExitReplyRead : kExitAnswersDiffer;
    return worst;
}

}  // namespace

int Run(int argc, char** argv, const char* noServerMessage) {
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    std::variant<querka::cli::Arguments, querka::cli::UsageError> parsed = querka::cli::ParseArguments(words);
    if (const auto* error = std::get_if<querka::cli::UsageError>(&parsed)) return ReportUsageError(error->Reason);
    const querka::cli::Arguments& arguments = std::get<querka::cli::Arguments>(parsed);
    if (arguments.Help) {
        std::fputs(querka::cli::UsageText().c_str(), stdout);
        return 0;
    }
    const std::vector<std::string>& servers = arguments.Servers;
    const bool json = arguments.Json;

    // Before the system's server is read: on Windows its text comes from Winsock.
    querka::net::Startup();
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
        run->Options.LookupDeadline = arguments.Deadline;
        run->Panel.KeepRecords = json || !arguments.Types.empty();
        if (servers.size() > 1) {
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
    if (runs.size() > 1) {
        for (auto& run : runs) {
            run->Panel.ServerInput = run->Server;
            run->Panel.MessagePrefix = run->Server + ": ";
        }
        const int status = RunSeveral(runs, json);
        querka::net::Cleanup();
        return status;
    }

    ServerRun& run = *runs.front();
    if (!servers.empty()) {
        run.Panel.ServerInput = run.Server;
    } else {
        std::array<char, querka::kFieldTextSize> systemServer{};
        querka::ReadSystemNameServer(systemServer.data(), systemServer.size());
        run.Panel.ServerInput = systemServer.data();
        if (run.Panel.ServerInput.empty()) {
            std::fputs(noServerMessage, stderr);
            querka::net::Cleanup();
            run.State->Outcome = querka::LookupOutcome::NoReply;
            run.Domain = DomainAsRead(run.Panel);
            if (json) {
                querka::cli::JsonWriter out;
                WriteJsonLookup(out, run);
                WriteOut(out.Text() + "\n");
            }
            return run.ExitStatus();
        }
    }
    RunLookup(&run);
    querka::net::Cleanup();

    std::string out;
    if (json) {
        querka::cli::JsonWriter document;
        WriteJsonLookup(document, run);
        out = document.Text() + "\n";
    } else {
        AppendLookupText(out, run);
    }
    WriteOut(out);
    ReportErrorAnswer(run, false);
    return run.ExitStatus();
}
