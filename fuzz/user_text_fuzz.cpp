// Any text the user types, taken each way it is taken:
// - as the Domain field, through the Lookup command up to the name it
//   encodes (blanks trimmed, international names to A-labels, an address to
//   its reverse name), with a starter that runs no worker;
// - as the server field, as the worker reads it up to the resolver, which
//   is never asked: its transport, host, port and name (ParseServerText),
//   an address, or a text that is written as one;
// - as a -t TYPE;
// - split at its zero bytes, as querka-cli's words (ParseArguments);
// - as a JSON string, alone and inside a document.
// Each must hold what its header promises, and the JSON must parse back
// (nlohmann's parser, strict on UTF-8 and control characters) to the text,
// each byte of an ill-formed UTF-8 sequence as the character of its value.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/json_writer.h"
#include "dns/mnemonic.h"
#include "dns/query.h"
#include "lookup/lookup_command.h"
#include "lookup/server_text.h"
#include "lookup/status_text.h"
#include "lookup/text_panel.h"
#include "net/address.h"
#include "text/text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool Started = false;

bool NoteStart(querka::LookupStateRecord& /*state*/, querka::ResultPanel& /*panel*/) {
    Started = true;
    return true;
}

void CheckDomain(std::string_view field) {
    static querka::LookupStateRecord state;
    querka::TextPanel panel;
    panel.DomainInput = std::string(field);
    querka::LookupOptions options;
    options.StartWorker = NoteStart;
    Started = false;
    querka::LookupCommand(state, panel, options);
    state.LookupInProgress.store(false);

    const std::string_view typed =
        querka::TrimBlanks(field.substr(0, std::min(field.size(), querka::kDomainInputSize - 1)));
    if (!Started) {
        Check(panel.Status ==
              querka::StatusText(typed.empty() ? querka::LookupStatus::NoDomain : querka::LookupStatus::InvalidDomain));
        return;
    }
    Check(!typed.empty() && panel.Status == querka::StatusText(querka::LookupStatus::Sending));
    // The name sent: ASCII, the name encoded, and the queries planned for it.
    const std::string_view sent(state.DomainText.data());
    Check(sent.size() < state.DomainText.size() && IsAscii(sent));
    querka::QueryName encoded;
    Check(querka::EncodeQueryName(sent, encoded) && encoded == state.EncodedName);
    Check(panel.Reverse == state.Reverse);
    if (state.Reverse) {
        Check(sent.ends_with(".in-addr.arpa") || sent.ends_with(".ip6.arpa"));
        Check(state.QueryCount == 1 && state.Queries[0].Type == querka::kTypePTR);
    } else {
        // Plain ASCII goes out as typed, letter case and all.
        if (IsAscii(typed)) Check(sent == typed);
        Check(state.QueryCount == 3 && state.Queries[0].Type == querka::kTypeA);
    }
}

// The server text read into its parts: each part a piece of the text, the
// port never 0, a name only for TLS, an address the one its host reads as;
// or a reason with words.
void CheckServerText(std::string_view server) {
    querka::ServerChoice choice;
    const querka::ServerTextError error = querka::ParseServerText(server, &choice);
    if (error != querka::ServerTextError::None) {
        Check(querka::ServerTextErrorText(error)[0] != '\0');
        return;
    }
    const auto inside = [server](std::string_view part) {
        return part.empty() ||
               (part.data() >= server.data() && part.data() + part.size() <= server.data() + server.size());
    };
    Check(!choice.Host.empty() && inside(choice.Host) && inside(choice.AuthenticationName) && choice.Port != 0);
    Check(choice.AuthenticationName.empty() || choice.Kind == querka::TransportKind::Tls);
    Check(choice.PortGiven || choice.Port == (choice.Kind == querka::TransportKind::Tls ? 853 : 53));
    querka::net::Address address;
    if (choice.HostIsAddress) Check(querka::net::ParseAddress(choice.Host, &address) && address == choice.Address);
}

void CheckServer(std::string_view field) {
    std::array<char, querka::kFieldTextSize> text{};
    const std::size_t length = querka::CopyBounded(field, text.data(), text.size());
    const std::string_view server = querka::TrimBlanks(std::string_view(text.data(), length));
    if (server.empty()) return;
    CheckServerText(server);
    querka::net::Address address;
    const bool colon = server.find(':') != std::string_view::npos;
    std::uint32_t dotted = 0;
    if (querka::net::ParseDottedAddress(server, &dotted)) {
        Check(querka::net::ParseAddress(server, &address) && address == querka::net::IPv4Address(dotted));
    }
    if (querka::net::ParseAddress(server, &address)) {
        Check(address.Family == (colon ? querka::net::AddressFamily::IPv6 : querka::net::AddressFamily::IPv4));
        // Written back and read again, the same address.
        std::array<char, querka::net::kAddressTextSize> shown{};
        Check(querka::net::FormatAddress(address, shown.data(), shown.size()) > 0);
        querka::net::Address again;
        Check(querka::net::ParseAddress(shown.data(), &again) && again == address);
        return;
    }
    const std::string host(server);
    const bool other = querka::net::IsOtherAddressForm(host.c_str());
    if (colon) Check(other);
}

// TYPEnnn with up to five digits, any case, as ParseType takes it.
bool TypeNumber(std::string_view text, unsigned* value) {
    if (text.size() < 5 || text.size() > 9) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (querka::FoldAsciiCase(text[i]) != "type"[i]) return false;
    }
    *value = 0;
    for (const char c : text.substr(4)) {
        if (c < '0' || c > '9') return false;
        *value = *value * 10 + static_cast<unsigned>(c - '0');
    }
    return *value <= 0xFFFF;
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return querka::FoldAsciiCase(x) == querka::FoldAsciiCase(y);
           });
}

void CheckType(std::string_view text) {
    std::uint16_t type = 0;
    const bool parsed = querka::ParseType(text, &type);
    unsigned number = 0;
    if (TypeNumber(text, &number)) Check(parsed && type == number);
    if (!parsed) return;
    // The type's own text reads back as the same type; a name is the
    // type's mnemonic in some case.
    char name[querka::kMnemonicTextSize];
    const std::string_view written(name, querka::TypeText(type, name, sizeof name));
    std::uint16_t again = 0;
    Check(querka::ParseType(written, &again) && again == type);
    if (!TypeNumber(text, &number)) Check(SameLetters(text, written));
}

void CheckArguments(std::string_view input) {
    std::vector<std::string_view> words;
    while (!input.empty()) {
        const std::size_t zero = input.find('\0');
        words.push_back(input.substr(0, zero));
        if (zero == std::string_view::npos) break;
        input.remove_prefix(zero + 1);
    }
    const auto parsed = querka::cli::ParseArguments(words);
    if (const auto* error = std::get_if<querka::cli::UsageError>(&parsed)) {
        Check(!error->Reason.empty());
        return;
    }
    const querka::cli::Arguments& arguments = std::get<querka::cli::Arguments>(parsed);
    if (arguments.Help) return;
    // With -f the lines give the domains, and none comes from the words.
    Check(arguments.Domain.has_value() != arguments.File.has_value());
    Check(arguments.Servers.size() <= querka::cli::kMaxServers);
    Check(arguments.Types.size() <= querka::kMaxQueries);
    std::vector<std::uint16_t> types = arguments.Types;
    std::sort(types.begin(), types.end());
    Check(std::adjacent_find(types.begin(), types.end()) == types.end());
}

// The code point of the well-formed UTF-8 sequence at the start of `text`
// and its length, or a length of 0: a lead byte, its continuation bytes, and
// a value that its length is the shortest for, no surrogate, at most U+10FFFF.
std::size_t Utf8Sequence(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (byte(0) < 0x80) return 1;
    if ((byte(0) & 0xE0) == 0xC0) {
        length = 2;
        value = byte(0) & 0x1Fu;
    } else if ((byte(0) & 0xF0) == 0xE0) {
        length = 3;
        value = byte(0) & 0x0Fu;
    } else if ((byte(0) & 0xF8) == 0xF0) {
        length = 4;
        value = byte(0) & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(i) & 0x3Fu);
    }
    constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// What a parser reads back from the JSON string of `text`, in UTF-8.
std::string ReadBack(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t length = Utf8Sequence(text);
        if (length == 0) {
            const auto value = static_cast<unsigned char>(text.front());
            out += static_cast<char>(0xC0 | value >> 6);
            out += static_cast<char>(0x80 | (value & 0x3F));
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

void CheckJson(std::string_view text) {
    const std::string expected = ReadBack(text);
    std::string alone;
    querka::cli::AppendJsonString(alone, text);
    const nlohmann::json string = nlohmann::json::parse(alone, nullptr, false);
    Check(string.is_string() && string.get<std::string>() == expected);

    querka::cli::JsonWriter json;
    json.BeginObject();
    json.Key(text);
    json.BeginArray();
    json.String(text);
    json.Null();
    json.EndArray();
    json.EndObject();
    const nlohmann::json document = nlohmann::json::parse(json.Text(), nullptr, false);
    Check(document.is_object() && document.size() == 1 && document.contains(expected));
    const nlohmann::json& members = document[expected];
    Check(members.is_array() && members.size() == 2 && members[0] == expected && members[1].is_null());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A field's text ends at its first zero, as a window's control and a
    // command line's argument do.
    const std::string_view field = input.substr(0, input.find('\0'));
    CheckDomain(field);
    CheckServer(field);
    CheckType(field);
    CheckArguments(input);
    CheckJson(input);
    return 0;
}
