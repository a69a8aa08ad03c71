// Reading addresses as the user types them.
#include "net/address.h"

namespace querka::net {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Stricter than inet_addr() and the resolver, which also take "10.1",
// "2130706433", hexadecimal and octal parts: there "010" would be 8 and
// "10.1" would be 10.0.0.1, an address nobody typed. Only the plain four
// parts are an address here, each read as decimal whatever its leading zeros.
bool ParseDottedAddress(std::string_view text, std::uint32_t* address) {
    if (text.ends_with('.')) text.remove_suffix(1);
    std::uint32_t result = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return false;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        std::uint32_t octet = 0;
        while (digits < text.size() && IsDigit(text[digits])) {
            octet = octet * 10 + static_cast<std::uint32_t>(text[digits] - '0');
            if (octet > 255) return false;
            ++digits;
        }
        if (digits == 0) return false;
        text.remove_prefix(digits);
        result = result << 8 | octet;
    }
    if (!text.empty()) return false;
    *address = result;
    return true;
}

}  // namespace querka::net
