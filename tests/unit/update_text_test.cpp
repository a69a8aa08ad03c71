#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "querka_version.h"
#include "about/update_text.h"

namespace {

using querka::CompareNoCase;
using querka::ExtractTag;
using querka::FindAfter;

TEST(FindAfter, Table) {
    struct Case {
        const char* haystack;
        long length;
        const char* needle;
        long expected;
    };
    const Case cases[] = {
        {"xx<new>true", 11, "<new>", 7},
        {"<new>x", 6, "<new>", 5},
        {"<new>", 5, "<new>", -1},        // match ends at the end of the range
        {"xx<new>true", 7, "<new>", -1},  // the same, the range cut short
        {"xx<new>true", 8, "<new>", 7},
        {"xx<ne", 5, "<new>", -1},         // partial match at the end
        {"<new>a<new>b", 12, "<new>", 5},  // first match counts
        {"aab!", 4, "ab", 3},              // a false start is passed over
        {"<NEW>true", 9, "<new>", -1},     // case-sensitive
        {"abc", 0, "a", -1},
        {"abc", -1, "a", -1},
        {"abc", 3, "abcd", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle + " / " + std::to_string(c.length));
        EXPECT_EQ(FindAfter(c.haystack, c.needle, c.length), c.expected);
    }
}

TEST(FindAfter, ReadsNothingBeyondTheRange) {
    // The haystack is not terminated: a read past `length` would see the
    // rest of the needle.
    const char bytes[] = {'x', '<', 'n', 'e', 'w', '>', '!'};
    EXPECT_EQ(FindAfter(bytes, "<new>", 5), -1);
    EXPECT_EQ(FindAfter(bytes, "<new>", 7), 6);
}

TEST(ExtractTag, Table) {
    struct Case {
        const char* reply;
        const char* name;
        std::size_t capacity;
        bool found;
        const char* text;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n<new>true</new>", "new", 1024, true, "true"},
        {"<link>http://a.example/q</link><new>false</new>", "link", 1024, true, "http://a.example/q"},
        {"<link>http://a.example/q</link><new>false</new>", "new", 1024, true, "false"},
        {"<new></new>", "new", 1024, true, ""},
        {"<new>renew</new>", "new", 1024, true, ""},  // cut two bytes before "new"
        {"<link>http://a.example/linkpage</link>", "link", 1024, true, "http://a.exampl"},
        {"<new>a</new><new>b</new>", "new", 1024, true, "a"},
        {"<new>true</new>", "new", 4, true, "tru"},  // cut to capacity - 1
        {"<new>true</new>", "new", 1, true, ""},
        {"<new>true</new>", "link", 1024, false, nullptr},
        {"<NEW>true</NEW>", "new", 1024, false, nullptr},
        {"<new>", "new", 1024, false, nullptr},
        {"<new>true</new", "new", 1024, false, nullptr},
        {"<new>true", "new", 1024, false, nullptr},
        {"new><new>", "new", 1024, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " / " + c.name);
        char text[1024];
        std::memset(text, '#', sizeof text);
        text[sizeof text - 1] = '\0';
        std::string before = text;
        bool found = ExtractTag(c.reply, static_cast<long>(std::strlen(c.reply)), c.name, text, c.capacity);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(std::string(text), c.found ? std::string(c.text) : before);
    }
}

TEST(ExtractTag, SeesOnlyTheGivenLength) {
    const char reply[] = "<new>true</new><link>http://a.example/</link>";
    char text[64] = "untouched";
    long upToLink = static_cast<long>(std::strlen("<new>true</new><link>http://a.example/</link"));
    EXPECT_FALSE(ExtractTag(reply, upToLink, "link", text, sizeof text));
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(ExtractTag(reply, upToLink + 1, "link", text, sizeof text));
    EXPECT_STREQ(text, "http://a.example/");
}

TEST(CompareNoCase, Table) {
    struct Case {
        const char* first;
        const char* second;
        int expected;
    };
    const Case cases[] = {
        {"true", "true", 0},  {"TRUE", "true", 0},   {"True", "tRUE", 0},
        {"", "true", 0},                                                    // leading part
        {"t", "true", 0},     {"TRU", "true", 0},    {"true ", "true", 1},  // `second` ends first
        {"truer", "true", 1}, {"false", "true", -1}, {"z", "true", 1},
        {"[", "a", -1},                           // only A-Z fold: '[' stays 0x5B
        {"@", "`", -1},       {"\x80", "a", -1},  // bytes from 128 up are negative
        {"a", "\xE9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(CompareNoCase(c.first, c.second), c.expected);
    }
}

TEST(SaysTrue, OnlyTheWholeWordInAnyCase) {
    for (const char* yes : {"true", "TRUE", "True", "tRuE"}) {
        SCOPED_TRACE(yes);
        EXPECT_TRUE(querka::SaysTrue(yes));
    }
    for (const char* no : {"", "t", "TRU", "true ", " true", "truer", "false", "1"}) {
        SCOPED_TRACE(no);
        EXPECT_FALSE(querka::SaysTrue(no));
    }
}

TEST(IsOpenableLink, OnlyAbsoluteWebAddresses) {
    for (const char* yes : {"http://dl.querka.example/querka13.exe", "https://a.example/", "HTTP://A.EXAMPLE",
                            "hTtPs://a.example/x?y=1&z=%20"}) {
        SCOPED_TRACE(yes);
        EXPECT_TRUE(querka::IsOpenableLink(yes));
    }
    for (const char* no : {"", "http://", "https://", "http:/a.example", "ftp://a.example/",
                           "file:///C:/Windows/System32/calc.exe", "C:\\Windows\\notepad.exe", "calc.exe",
                           "javascript:alert(1)", " http://a.example/", "http://a.example/ x", "http://a.example/\tx",
                           "http://a.example/\r\n", "http://a.example/\x7F", "mailto:a@a.example", "//a.example/"}) {
        SCOPED_TRACE(no);
        EXPECT_FALSE(querka::IsOpenableLink(no));
    }
}

TEST(ComposeUpdateRequest, ExactTextAndBound) {
    const std::string expected =
        "GET http://www.querka.example/updates.php?ProgramName=Querka&MyVersion=" QUERKA_VERSION
        "&OSVersion=Windows%20NT%206.1 HTTP/1.0\r\n"
        "Host: www.querka.example\r\n"
        "\r\n";
    char buffer[4096];
    long length =
        querka::ComposeUpdateRequest(buffer, "www.querka.example", "Querka", QUERKA_VERSION, "Windows%20NT%206.1");
    ASSERT_EQ(length, static_cast<long>(expected.size()));
    EXPECT_EQ(std::string(buffer), expected);

    // The terminator must fit as well.
    std::string exact(expected.size() + 1, '#');
    EXPECT_EQ(querka::ComposeUpdateRequest(std::span(exact.data(), exact.size()), "www.querka.example", "Querka",
                                           QUERKA_VERSION, "Windows%20NT%206.1"),
              length);
    std::string shortBy1(expected.size(), '#');
    EXPECT_EQ(querka::ComposeUpdateRequest(std::span(shortBy1.data(), shortBy1.size()), "www.querka.example", "Querka",
                                           QUERKA_VERSION, "Windows%20NT%206.1"),
              -1);
    EXPECT_EQ(shortBy1.back(), '\0');  // never written past its end
}

TEST(BuildOsIdentifier, Table) {
    struct Case {
        std::uint32_t platform, major, minor;
        const char* expected;
    };
    const Case cases[] = {
        {2, 6, 1, "Windows%20NT%206.1"},
        {2, 5, 1, "Windows%20NT%205.1"},
        {2, 4, 0, "Windows%20NT%204.0"},
        {2, 10, 0, "Windows%20NT%2010.0"},   // the longest that fits, 19 characters
        {2, 10, 10, "Windows%20NT%2010.1"},  // too long: cut
        {2, 4294967295u, 4294967295u, "Windows%20NT%204294"},
        {1, 0, 0, "Windows%2095"},
        {1, 4, 0, "Windows%2095"},
        {1, 4, 10, "Windows%2098"},
        {1, 4, 90, "Windows%20Me"},
        {1, 4, 3, "Windows%2098"},
        {1, 4, 255, "Windows%2098"},
        {0, 3, 10, "Windows 3.1"},
        {3, 6, 1, "Windows 3.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
        // A guard behind the buffer shows any write past its 20 bytes.
        struct {
            querka::OsIdentifierText id;
            char guard[8];
        } out;
        out.id.fill('#');
        std::memset(out.guard, '!', sizeof out.guard);
        querka::BuildOsIdentifier(c.platform, c.major, c.minor, out.id);
        EXPECT_STREQ(out.id.data(), c.expected);
        EXPECT_EQ(std::string(out.guard, sizeof out.guard), std::string(8, '!'));
    }
}

}  // namespace
