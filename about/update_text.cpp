/*
 * Writes the update request, picks tags out of the reply and names the running system, all in
 * buffers of fixed size. ExtractTag finds a tag's text with two FindAfter searches; SaysTrue and
 * IsOpenableLink then judge such a text. The searches take a length because a reply that fills the
 * receive buffer has no terminating zero.
 */
#include "about/update_text.h"

#include <cstring>
#include <string_view>

#include "text/text.h"

namespace querka {

OsIdentifierText OsIdentifier{};

namespace {

// Only `text` is folded, so `prefix` must be in lower case. The zero test stops at the end of a
// text shorter than the prefix.
bool StartsWithNoCase(const char* text, std::string_view prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] == '\0' || FoldAsciiCase(text[i]) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

long FindAfter(const char* haystack, const char* needle, long length) {
    if (length <= 0) return -1;
    long needleLength = static_cast<long>(std::strlen(needle));
    for (long i = 0; i < length; ++i) {
        if (haystack[i] != needle[0]) continue;
        long j = 0;
        while (needle[j] != '\0' && i + j < length && haystack[i + j] == needle[j]) ++j;
        // In "<new>t" the needle "<new>" gives 5; in "<new>" alone it gives -1, as no byte follows
        // the match.
        if (j == needleLength && i + needleLength < length) return i + needleLength;
    }
    return -1;
}

bool ExtractTag(const char* reply, long replyLength, const char* name, char* text, std::size_t capacity) {
    std::array<char, 64> openingTag;
    TextWriter tag(openingTag);
    tag.Append("<");
    tag.Append(name);
    tag.Append(">");
    if (tag.Cut || capacity == 0) return false;

    long start = FindAfter(reply, openingTag.data(), replyLength);
    if (start < 0) return false;
    long after = FindAfter(reply + start, name, replyLength - start);
    if (after < 0) return false;

    // For "<new>true</new>", start is 5 and the bare name ends 9 bytes further on; 9 - 3 - 2
    // leaves the 4 bytes of "true", the 2 being the "</".
    long textLength = after - static_cast<long>(std::strlen(name)) - 2;
    // A name directly after the opening tag makes the length -2, which is taken as an empty text.
    std::size_t n = textLength > 0 ? static_cast<std::size_t>(textLength) : 0;
    CopyBounded(std::string_view(reply + start, n), text, capacity);
    return true;
}

int CompareNoCase(const char* first, const char* second) {
    for (std::size_t i = 0; first[i] != '\0'; ++i) {
        auto a = static_cast<signed char>(FoldAsciiCase(first[i]));
        // A shorter `second` differs here at its zero byte, so the loop does not read beyond it.
        auto b = static_cast<signed char>(FoldAsciiCase(second[i]));
        if (a < b) return -1;
        if (a > b) return 1;
    }
    return 0;
}

bool SaysTrue(const char* text) {
    // Leading-part comparison both ways: the texts are equal as a whole.
    return CompareNoCase(text, "true") == 0 && CompareNoCase("true", text) == 0;
}

bool IsOpenableLink(const char* link) {
    std::size_t schemeLength;
    if (StartsWithNoCase(link, "http://")) {
        schemeLength = 7;
    } else if (StartsWithNoCase(link, "https://")) {
        schemeLength = 8;
    } else {
        return false;
    }
    if (link[schemeLength] == '\0') return false;
    for (const char* p = link; *p != '\0'; ++p) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and count as control
        // characters.
        auto c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

long ComposeUpdateRequest(std::span<char> buffer, const char* host, const char* programName, const char* version,
                          const char* osIdentifier) {
    TextWriter request(buffer);
    request.Append("GET http://");
    request.Append(host);
    request.Append("/updates.php?ProgramName=");
    request.Append(programName);
    request.Append("&MyVersion=");
    request.Append(version);
    request.Append("&OSVersion=");
    request.Append(osIdentifier);
    request.Append(" HTTP/1.0\r\nHost: ");
    request.Append(host);
    request.Append("\r\n\r\n");
    // A cut request is refused whole; AskServer then gives up before it opens a socket.
    if (request.Cut || buffer.empty()) return -1;
    return static_cast<long>(request.Length);
}

void BuildOsIdentifier(std::uint32_t platformId, std::uint32_t majorVersion, std::uint32_t minorVersion,
                       OsIdentifierText& out) {
    TextWriter name(out);
    if (platformId == kPlatformWin32Nt) {
        // These 15 characters leave 4 of the 19 for the version, which "10.0" just fills.
        name.Append("Windows%20NT%20");
        name.AppendNumber(majorVersion);
        name.Append(".");
        name.AppendNumber(minorVersion);
    } else if (platformId == kPlatformWin32Windows) {
        // 9x family: minor version 0 is the first edition, 90 the last.
        if (minorVersion == 0) {
            name.Append("Windows%2095");
        } else if (minorVersion == 90) {
            name.Append("Windows%20Me");
        } else {
            name.Append("Windows%2098");
        }
    } else {
        name.Append("Windows 3.1");
    }
}

}  // namespace querka
