// Text routines of the update check and the web links: the bounded search
// and tag reading of the server's reply, the request text, and the
// operating-system identifier. Pure and portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace querka {

// Index in haystack[0, length) of the byte just after the first match of
// `needle` (non-empty, zero-terminated), or -1. A match must be followed by
// at least one byte inside the range. Byte-exact, case-sensitive.
long FindAfter(const char* haystack, const char* needle, long length);

// Copies the text of the tag "<name>" out of the first `replyLength` bytes of
// `reply` into `text` (at most capacity - 1 bytes and a zero byte). The text
// ends two bytes before the first occurrence of the bare name after the
// opening tag. False, with `text` untouched, when either search fails.
bool ExtractTag(const char* reply, long replyLength, const char* name, char* text, std::size_t capacity);

// Compares `first` with the start of `second`, folding A-Z to a-z only, bytes
// as signed 8-bit values. 0 when `first` is a case-blind leading part of
// `second`; -1 or 1 at the first byte that differs.
int CompareNoCase(const char* first, const char* second);

// True when the whole text of the "<new>" tag says "true", in any letter case.
bool SaysTrue(const char* text);

// True for an absolute http:// or https:// URL (scheme in any letter case)
// with something after the scheme and no blank or control character: the only
// kind of link from the server that the check hands to the shell.
bool IsOpenableLink(const char* link);

// Writes the update request into `buffer`, zero-terminated. Returns its length
// without the terminator, or -1 when it does not fit.
long ComposeUpdateRequest(std::span<char> buffer, const char* host, const char* programName, const char* version,
                          const char* osIdentifier);

// The running Windows version, URL-encoded, at most 19 characters.
inline constexpr std::size_t kOsIdentifierSize = 20;
using OsIdentifierText = std::array<char, kOsIdentifierSize>;
extern OsIdentifierText OsIdentifier;

inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // VER_PLATFORM_WIN32_WINDOWS
inline constexpr std::uint32_t kPlatformWin32Nt = 2;       // VER_PLATFORM_WIN32_NT

// Names the version that the system reports (platform id, major and minor
// version) in `out`; a version too long for the buffer is cut.
void BuildOsIdentifier(std::uint32_t platformId, std::uint32_t majorVersion, std::uint32_t minorVersion,
                       OsIdentifierText& out);

}  // namespace querka

#ifdef _WIN32
namespace querka {
// Writes OsIdentifier for the version that the running system reports.
void BuildOsIdentifier();
}  // namespace querka
#endif
