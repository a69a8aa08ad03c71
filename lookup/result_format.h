// Findings as the result controls show them: the one place where what a
// reply holds becomes the window's texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "system/calendar.h"
#include "dns/finding.h"
#include "lookup/result_panel.h"

namespace querka {

// Room for the Expires text and its zero.
inline constexpr std::size_t kExpiresTextSize = 32;

// When a record read at `now` (calendar time, -1 for a clock that could not
// be read) with `ttl` expires: now plus the TTL into `when`, and its local
// time into `local`. False when there is no such time to show: no clock, a
// local time that cannot be had, or a year of other than four digits. The
// window's Expires and querka-cli's "expires" both follow this.
bool ExpiryTime(CalendarTime now, std::uint32_t ttl, CalendarTime& when, std::tm& local);

// That local time in its 24-character form, "Www Mmm dd hh:mm:ss yyyy" (the
// C locale's names of days and months); the empty text when there is none.
void FormatExpires(CalendarTime now, std::uint32_t ttl, char (&text)[kExpiresTextSize]);

// Shows one finding, met at calendar time `now`, through the panel's text
// operations:
// - Address: an entry in IP Addresses ("192.0.2.1", "2001:db8::1"), and
//   Expires set to `now` plus its TTL (empty when `now` is -1, a clock that
//   could not be read): Expires follows the last address shown;
// - MailExchanger: an entry in MX Servers, "name (Preference 10)";
// - Alias: an entry in Alias Names;
// - NameServer: an entry in Name Servers, "name", "name (192.0.2.1)" or
//   "name (192.0.2.1, 2001:db8::1)";
// - Mailbox: NS Admin;
// - HostName: an entry in the same list as the addresses, which the window
//   then heads "Host Names", and Expires as for an address.
void ShowFinding(const Finding& finding, CalendarTime now, ResultPanel& panel);

// What a list or a field of the results is called: its heading, as the
// window and querka-cli's text head it, and its key in querka-cli's JSON.
struct ResultName {
    const char* Heading;
    const char* Key;
};

// Each list's names, in the order of ListId. After a reverse lookup the list
// of addresses holds host names, and is named kHostNamesName instead.
inline constexpr ResultName kListNames[kListCount] = {
    {"IP Addresses", "ip_addresses"},
    {"MX Servers", "mx_servers"},
    {"Alias Names", "alias_names"},
    {"Name Servers", "name_servers"},
};
inline constexpr ResultName kHostNamesName = {"Host Names", "host_names"};

// Each field's names, in the order of FieldId.
inline constexpr ResultName kFieldNames[kFieldCount] = {
    {"Expires", "expires"},
    {"NS Admin", "ns_admin"},
};

// The names of `list` in a lookup that is `reverse` or not.
const ResultName& ListName(ListId list, bool reverse);

// The heading of the list that holds the addresses: "Host Names" after a
// reverse lookup, else "IP Addresses".
const char* AddressListHeading(bool reverse);

}  // namespace querka
