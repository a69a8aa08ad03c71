#include "lookup/text_panel.h"

#include <string_view>

#include "text/text.h"

namespace querka {

namespace {

// The window's text ends at its first zero, like any C text.
std::string_view UpToZero(const std::string& text) { return text.c_str(); }

}  // namespace

std::string& TextPanel::List(ListId list) {
    std::string* lists[] = {&IpAddresses, &MxServers, &AliasNames, &NameServers};
    return *lists[list];
}

const std::string& TextPanel::List(ListId list) const { return const_cast<TextPanel*>(this)->List(list); }

bool TextPanel::HasEntry(ListId list) const { return ListHasEntry[list]; }

void TextPanel::AppendEntry(ListId list, const char* text) { AppendListEntry(List(list), ListHasEntry[list], text); }

void TextPanel::AppendText(ListId list, const char* text) { List(list) += text; }

void TextPanel::SetField(FieldId field, const char* text) { (field == ExpiresField ? Expires : NsAdmin) = text; }

void TextPanel::SetStatus(const char* text) { Status = text; }

void TextPanel::ClearResults() {
    MxServers.clear();
    IpAddresses.clear();
    AliasNames.clear();
    NameServers.clear();
    NsAdmin.clear();
    Expires.clear();
    StatusDetail.clear();
    ListHasEntry.fill(false);
}

std::size_t TextPanel::ReadDomainText(char* out, std::size_t capacity) {
    return CopyBounded(UpToZero(DomainInput), out, capacity);
}

std::size_t TextPanel::ReadServerText(char* out, std::size_t capacity) {
    return CopyBounded(UpToZero(ServerInput), out, capacity);
}

void TextPanel::ShowMessage(const char* text, const char* caption) { Messages.push_back({caption, text}); }

std::vector<std::string> TextPanel::Entries(ListId list) const {
    std::vector<std::string> entries;
    if (!HasEntry(list)) {
        return entries;
    }
    std::string_view rest = List(list);
    for (;;) {
        const std::size_t at = rest.find(kEntryBreak);
        entries.emplace_back(rest.substr(0, at));
        if (at == std::string_view::npos) {
            return entries;
        }
        rest.remove_prefix(at + kEntryBreak.size());
    }
}

}  // namespace querka
