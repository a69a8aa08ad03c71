// The Lookup command and the worker it starts.
#pragma once

#include "lookup_state.h"
#include "result_panel.h"

namespace querka {

// Reads the Domain field, checks it, clears the results and starts one
// LookupWorker on a detached thread. Runs on the user-interface thread.
// `panel` must outlive the worker.
void LookupCommand(LookupStateRecord& state, ResultPanel& panel);

// Performs one lookup from start to end; clears state.LookupInProgress as its
// last act. Normally run on the thread that LookupCommand starts.
void LookupWorker(LookupStateRecord& state, ResultPanel& panel);

}  // namespace querka
