// International domain names outside Windows: libidn2.
#include <idn2.h>

#include <string>

#include "system/idn.h"
#include "text/text.h"

namespace querka {

bool ToALabels(std::string_view domain, char* out, std::size_t capacity) {
    // IDNA2008 with the UTS #46 mapping (case folded, NFC), non-transitional.
    const std::string text(domain);
    char* converted = nullptr;
    if (idn2_to_ascii_8z(text.c_str(), &converted, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) {
        return false;
    }
    const std::string_view result(converted);
    const bool fits = result.size() < capacity;
    if (fits) CopyBounded(result, out, capacity);
    idn2_free(converted);
    return fits;
}

}  // namespace querka
