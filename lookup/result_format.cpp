/*
 * Turns the findings of a reply into the text the result panel shows. ShowFinding builds each
 * entry in a fixed buffer on the stack, then hands it to the panel as a new list entry, as an
 * addition to the last entry, or as the whole of a field. Findings that carry an expiry go through
 * ShowExpires, FormatExpires and ExpiryTime, where a time that cannot be shown becomes the empty
 * text.
 */
#include "lookup/result_format.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "dns/wire.h"

namespace querka {

namespace {

// An entry's text: the longest name in its shown form, and its decoration
// (" (Preference 65535)", or a name server's two addresses).
class EntryText {
public:
    EntryText() { text_[0] = '\0'; }
    void Put(std::string_view text) {
        // One byte is held back for the zero, so a text longer than the room left is cut, not
        // written past the end.
        const std::size_t room = std::end(text_) - out_ - 1;
        out_ = std::copy_n(text.begin(), std::min(text.size(), room), out_);
        *out_ = '\0';
    }
    void PutNumber(unsigned value) {
        // to_chars writes no zero of its own, hence the limit one short of the end.
        out_ = std::to_chars(out_, std::end(text_) - 1, value).ptr;
        *out_ = '\0';
    }
    void PutAddress(const net::Address& address) {
        out_ += net::FormatAddress(address, out_, static_cast<std::size_t>(std::end(text_) - out_));
    }
    const char* Text() const { return text_; }

private:
    // Only the text written so far is set: no clearing of the whole room.
    char text_[kNameTextSize + 2 * net::kAddressTextSize + 32];
    // Points at the zero that ends the text, where the next Put writes. It points into this very
    // object, so an EntryText is used where it was built and not copied.
    char* out_ = text_;
};

void ShowExpires(CalendarTime now, std::uint32_t ttl, ResultPanel& panel) {
    char text[kExpiresTextSize];
    FormatExpires(now, ttl, text);
    panel.SetField(ExpiresField, text);
}

}  // namespace

bool ExpiryTime(CalendarTime now, std::uint32_t ttl, CalendarTime& when, std::tm& local) {
    if (now == -1) return false;
    // `when` is set from here on, even if a check below returns false.
    when = now + ttl;
    if (!LocalTimeAt(when, local)) return false;
    // tm_year counts from 1900, so 125 means 2025. The sum is made in 64 bits, since a far-off
    // year could overflow an int.
    const std::int64_t year = std::int64_t{local.tm_year} + 1900;
    return year >= 1000 && year <= 9999;
}

void FormatExpires(CalendarTime now, std::uint32_t ttl, char (&text)[kExpiresTextSize]) {
    text[0] = '\0';
    CalendarTime when = 0;
    std::tm local{};
    if (!ExpiryTime(now, ttl, when, local)) return;
    // "Thu Jan 01 00:00:00 1970" is 24 characters. Any other length, including the 0 strftime
    // returns when the text does not fit, leaves the field empty; after a 0 the buffer's content
    // is not to be relied on.
    if (std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local) != 24) text[0] = '\0';
}

void ShowFinding(const Finding& finding, CalendarTime now, ResultPanel& panel) {
    EntryText entry;
    switch (finding.Kind) {
    case FindingKind::Address:
        ShowExpires(now, finding.Ttl, panel);
        entry.PutAddress(finding.Address);
        panel.AppendEntry(IpAddressesList, entry.Text());
        break;
    case FindingKind::MailExchanger:
        entry.Put(finding.Name);
        entry.Put(" (Preference ");
        entry.PutNumber(finding.Preference);
        entry.Put(")");
        panel.AppendEntry(MxServersList, entry.Text());
        break;
    case FindingKind::Alias:
        entry.Put(finding.Name);
        panel.AppendEntry(AliasNamesList, entry.Text());
        break;
    case FindingKind::NameServer:
        entry.Put(finding.Name);
        panel.AppendEntry(NameServersList, entry.Text());
        if (!finding.Glue.empty()) {
            // The server's addresses are added to its entry.
            EntryText glue;
            for (std::size_t i = 0; i < finding.Glue.size(); ++i) {
                glue.Put(i == 0 ? " (" : ", ");
                glue.PutAddress(finding.Glue[i]);
            }
            glue.Put(")");
            panel.AppendText(NameServersList, glue.Text());
        }
        break;
    case FindingKind::Mailbox:
        entry.Put(finding.Name);
        panel.SetField(NsAdminField, entry.Text());
        break;
    case FindingKind::HostName:
        // A reverse lookup lists its host names where a forward one lists
        // its addresses.
        ShowExpires(now, finding.Ttl, panel);
        entry.Put(finding.Name);
        panel.AppendEntry(IpAddressesList, entry.Text());
        break;
    }
}

const ResultName& ListName(ListId list, bool reverse) {
    // `list` indexes the table directly, so it must be one of the ListId values.
    return reverse && list == IpAddressesList ? kHostNamesName : kListNames[list];
}

const char* AddressListHeading(bool reverse) { return ListName(IpAddressesList, reverse).Heading; }

}  // namespace querka
