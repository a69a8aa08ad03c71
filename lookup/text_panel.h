// A result panel held in memory: what the window would show, as plain text.
// Used by the console front end and by the tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lookup/result_panel.h"

namespace querka {

class TextPanel : public ResultPanel {
public:
    struct Message {
        std::string Caption;
        std::string Text;
    };

    // Each list's text exactly as the window holds it: entries separated by
    // kEntryBreak (AppendListEntry).
    std::string IpAddresses;
    std::string MxServers;
    std::string AliasNames;
    std::string NameServers;
    std::string Expires;
    std::string NsAdmin;
    std::string Status;
    std::string StatusDetail;
    bool Reverse = false;  // the list of addresses holds host names

    // The two inputs, read by ReadDomainText and ReadServerText.
    std::string DomainInput;
    std::string ServerInput;

    // Every message box shown, in order.
    std::vector<Message> Messages;

    void AppendEntry(ListId list, const char* text) override;
    void AppendText(ListId list, const char* text) override;
    void SetField(FieldId field, const char* text) override;
    void SetStatus(const char* text) override;
    void SetStatusDetail(const char* text) override { StatusDetail = text; }
    void SetReverse(bool reverse) override { Reverse = reverse; }
    void ClearResults() override;
    std::size_t ReadDomainText(char* out, std::size_t capacity) override;
    std::size_t ReadServerText(char* out, std::size_t capacity) override;
    void ShowMessage(const char* text, const char* caption) override;

    // The list's text and has-entry flag.
    std::string& List(ListId list);
    const std::string& List(ListId list) const;
    bool HasEntry(ListId list) const;

    // The list's entries, one string each (none for a list without entries).
    std::vector<std::string> Entries(ListId list) const;

private:
    std::array<bool, kListCount> ListHasEntry{};
};

}  // namespace querka
