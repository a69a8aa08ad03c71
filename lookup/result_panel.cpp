#include "lookup/result_panel.h"

#include "lookup/result_format.h"

namespace querka {

void ResultPanel::Found(const Finding& finding) { ShowFinding(finding, CalendarNow(), *this); }

}  // namespace querka
