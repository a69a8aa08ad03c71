/*
 * Joins entries into a list's text, and stamps each finding with the current time for ShowFinding.
 */
#include "lookup/result_panel.h"

#include "lookup/result_format.h"

namespace querka {

void AppendListEntry(std::string& list, bool& hasEntry, const char* entry) {
    // The flag, not an empty `list`, decides: an empty first entry still gets a break after it.
    if (hasEntry) list += kEntryBreak;
    list += entry;
    hasEntry = true;
}

void ResultPanel::Found(const Finding& finding) { ShowFinding(finding, CalendarNow(), *this); }

}  // namespace querka
