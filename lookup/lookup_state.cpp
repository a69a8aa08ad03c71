/*
 * Creates the program's lookup record and gives bounded access to its planned queries, which the
 * sent check walks.
 */
#include "lookup/lookup_state.h"

#include <algorithm>

namespace querka {

LookupStateRecord& LookupState = *new LookupStateRecord();

std::span<QueryRecord> PlannedQueries(LookupStateRecord& state) {
    // first() past the array's end is undefined, so a QueryCount of 20 yields 16 records.
    return std::span(state.Queries).first(std::min(state.QueryCount, kMaxQueries));
}

std::span<const QueryRecord> PlannedQueries(const LookupStateRecord& state) {
    return std::span(state.Queries).first(std::min(state.QueryCount, kMaxQueries));
}

bool AnyQuerySent(const LookupStateRecord& state) {
    const auto queries = PlannedQueries(state);
    // With no queries planned the span is empty and this is false.
    return std::any_of(queries.begin(), queries.end(), [](const QueryRecord& query) { return query.Sends > 0; });
}

}  // namespace querka
