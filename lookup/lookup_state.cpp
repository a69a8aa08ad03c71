#include "lookup/lookup_state.h"

namespace querka {

LookupStateRecord LookupState;

}  // namespace querka
