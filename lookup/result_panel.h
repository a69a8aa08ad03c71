// The result controls of the main window, as the lookup sees them. The window,
// the console front end and the tests each implement this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dns/finding.h"

namespace querka {

// The four lists and the two fields that a lookup fills. The values count
// from 0 so that a panel can index its own tables with them.
enum ListId : int {
    IpAddressesList,
    MxServersList,
    AliasNamesList,
    NameServersList,
};
inline constexpr std::size_t kListCount = 4;

enum FieldId : int {
    ExpiresField,
    NsAdminField,
};
inline constexpr std::size_t kFieldCount = 2;

// What stands between two entries of a list's text, as the window's list
// controls show it: a line break, none before the first entry or after the
// last.
inline constexpr std::string_view kEntryBreak = "\r\n";

// Adds `entry` at the end of a list's text `list`, with kEntryBreak before it
// when `hasEntry` says that the list holds an entry already; sets `hasEntry`.
// The panels that hold their lists' texts themselves build them with this.
void AppendListEntry(std::string& list, bool& hasEntry, const char* entry);

class ResultPanel : public FindingSink {
public:
    // Shows what a reply held through the text operations below
    // (ShowFinding, with the clock read now). A panel that keeps the findings
    // themselves, such as the console's structured output, takes them here
    // and shows them with ShowFinding at the same reading of the clock.
    void Found(const Finding& finding) override;

    // Adds one entry at the end of a list (kEntryBreak before every entry but
    // the first), never at the caret: entries stay in the order the records came.
    virtual void AppendEntry(ListId list, const char* text) = 0;
    // Adds text to the end of the list's last entry.
    virtual void AppendText(ListId list, const char* text) = 0;
    // Replaces the whole text of Expires or NS Admin.
    virtual void SetField(FieldId field, const char* text) = 0;
    // Replaces the status line.
    virtual void SetStatus(const char* text) = 0;
    // What the lookup that ended found of each of its queries, one line each
    // (QueryReport), for a panel that shows more than the status line: the
    // window puts it in the status line's tooltip.
    virtual void SetStatusDetail(const char* /*text*/) {}
    // Whether the lookup that starts is a reverse one: the list of
    // addresses then holds host names, and the window heads it "Host Names"
    // rather than "IP Addresses".
    virtual void SetReverse(bool /*reverse*/) {}
    // Empties the four lists and the two fields, and forgets the status
    // detail of the last lookup.
    virtual void ClearResults() = 0;
    // The reply reader has read one reply. A panel that holds back what the
    // reply gave its lists and fields shows it now; the others do nothing.
    virtual void ReplyRead() {}

    // Copies the Domain field / server field into `out` (at most capacity-1
    // characters and a zero); returns the length copied.
    virtual std::size_t ReadDomainText(char* out, std::size_t capacity) = 0;
    virtual std::size_t ReadServerText(char* out, std::size_t capacity) = 0;
    // A message box with one OK button and no icon; returns when it is closed.
    virtual void ShowMessage(const char* text, const char* caption) = 0;
};

}  // namespace querka
