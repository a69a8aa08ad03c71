#include "dns/result_panel.h"

#include "dns/result_format.h"

namespace querka {

void ResultPanel::Found(const Finding& finding) { ShowFinding(finding, CalendarNow(), *this); }

}  // namespace querka
