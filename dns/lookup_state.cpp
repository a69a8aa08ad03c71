#include "dns/lookup_state.h"

namespace querka {

LookupStateRecord LookupState;

}  // namespace querka
