// Reads one DNS reply into the result panel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dns/lookup_state.h"
#include "dns/result_panel.h"

namespace querka {

// Room for a decoded name in its shown form: at most 255 octets, of which
// each label byte may be written as four characters ("\DDD").
inline constexpr std::size_t kNameTextSize = 1024;
using NameText = std::array<char, kNameTextSize>;

// The most pointers a name may follow. A name of 255 octets has at most 127
// labels, and a pointer that leads straight to another pointer adds nothing,
// so a sound name needs at most one pointer per label and one to its closing
// zero: 128. Each name then costs at most 255 octets and 128 jumps to read,
// however its pointers are laid out (RFC 9267 describes the chains that make
// a reader without such a bound slow).
inline constexpr std::size_t kMaxNamePointers = 128;

// What a reading remembers, in fixed room: the name servers whose entries
// wait for their address, and the last aliases (CNAME targets) met, whose
// addresses are listed. Real replies stay inside both: a referral names at
// most 13 servers, and alias chains are short (resolvers give up on long
// ones). So each address record is compared with at most
// 1 + kMaxAliases + kMaxWaitingServers names.
inline constexpr std::size_t kMaxWaitingServers = 16;
inline constexpr std::size_t kMaxAliases = 8;

// What a walk over a name found. The reader walks a name this way (every
// pointer followed, every rule below judged) only where it uses the name:
// the owner of an address record and the targets of NS and CNAME records in
// the reply to the A query, and the MX exchange and SOA's RNAME in either
// reply. A record whose such name is Broken is passed over; one that runs
// PastEnd ends the walk, since nothing behind the received bytes may be
// read. (The question's name, walked too in the reply to the A query, only
// matches no address when it is not Ok.) Every other name (the other
// owners, SOA's MNAME) is only stepped over in place by SkipName, which
// follows no pointer: an owner that cannot be stepped over ends the walk,
// an MNAME that cannot passes over its SOA record.
enum class NameResult {
    Ok,       // a sound name; its text was written
    Broken,   // a pointer that does not lead back, more than kMaxNamePointers
              // pointers, a label type other than a length or pointer, or
              // more than 255 octets
    PastEnd,  // the name reaches past the received bytes
};

// Walks the records of the reply in state.Packet[0 .. state.ReplyLength)
// (never beyond the buffer) from state.QueryLength on and shows the addresses,
// name servers, aliases, mail exchangers, administrator's mailbox and expiry
// time through `panel`, and ends each reply, however its walk ended, with
// panel.ReplyRead(). Reads each record once, in one pass, at a cost linear
// in the reply's length; leaves the buffer as it was.
// An address record of the reply to the A query is a name server's address
// when a name server met before it waits for one under the owner's name (the
// first such server); else it is listed when its owner is the asked name
// (the reply's question) or the target of a CNAME record met before it; else
// it is passed over. Names compare without regard to ASCII case or to how
// they are compressed.
void ResponseReader(LookupStateRecord& state, ResultPanel& panel);

// The name's extent in place: `next` becomes the offset behind its zero byte
// or its pointer. Pointers are not followed. False when the name runs past
// the message or holds a label type other than a length (00-3F) or a
// pointer (C0-FF), so that its end is unknown.
bool SkipName(std::span<const std::uint8_t> message, std::size_t offset, std::size_t& next);

// The name at `offset` in its shown form: labels joined by "."; inside a
// label "." is "\.", "\" is "\\" and a byte outside 0x21-0x7E is "\DDD".
// With `mailbox` the first label is the local part of an address: its dots
// stay plain and the first join is "@". The root name is the empty text.
// Every pointer must lead strictly backwards, before every label read so
// far; the name may follow at most kMaxNamePointers pointers and hold at
// most 255 octets. On Ok, `next` is the offset
// behind the name in place, as SkipName gives it.
NameResult DecodeName(std::span<const std::uint8_t> message, std::size_t offset, bool mailbox,
                      NameText& text, std::size_t& next);

}  // namespace querka
