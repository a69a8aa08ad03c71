// Findings as the result controls show them: the one place where what a
// reply holds becomes the window's texts.
#pragma once

#include <cstddef>

#include "system/calendar.h"
#include "dns/finding.h"
#include "lookup/result_panel.h"

namespace querka {

// Room for the Expires text and its zero.
inline constexpr std::size_t kExpiresTextSize = 32;

// The local time at `when` in its 24-character form, "Www Mmm dd hh:mm:ss
// yyyy" (the C locale's names of days and months); the empty text when that
// time cannot be had.
void FormatExpires(CalendarTime when, char (&text)[kExpiresTextSize]);

// Shows one finding, met at calendar time `now`, through the panel's text
// operations:
// - Address: an entry in IP Addresses ("192.0.2.1", "2001:db8::1"), and
//   Expires set to `now` plus its TTL (empty when `now` is -1, a clock that
//   could not be read): Expires follows the last address shown;
// - MailExchanger: an entry in MX Servers, "name (Preference 10)";
// - Alias: an entry in Alias Names;
// - NameServer: an entry in Name Servers, "name", "name (192.0.2.1)" or
//   "name (192.0.2.1, 2001:db8::1)";
// - Mailbox: NS Admin.
void ShowFinding(const Finding& finding, CalendarTime now, ResultPanel& panel);

}  // namespace querka
