#include "lookup/lookup_state.h"

namespace querka {

LookupStateRecord LookupState;

bool AnyQuerySent(const LookupStateRecord& state) {
    for (std::size_t i = 0; i < state.QueryCount && i < kMaxQueries; ++i) {
        if (state.Queries[i].Sends > 0) return true;
    }
    return false;
}

}  // namespace querka
