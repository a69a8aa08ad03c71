// The update check against a vendor test server of ours on 127.0.0.1, one
// scripted connection per check.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "querka_version.h"
#include "about/update_check.h"

namespace {

constexpr const char* kLink = "http://dl.querka.example/querka14.exe";
constexpr const char* kOsIdentifier = "Windows%20NT%206.1";

// What the server does once it has read the request.
enum class Behaviour {
    Reply,          // send the scripted reply, then close
    CloseAtOnce,    // close without a byte
    ReplyThenHold,  // send the scripted reply, then neither send nor close
    Trickle,        // send the scripted reply one byte every kTrickleInterval
};

constexpr auto kTrickleInterval = std::chrono::milliseconds(20);

// Listens on an ephemeral port of 127.0.0.1 and serves one connection.
class VendorTestServer {
public:
    VendorTestServer(std::string reply, Behaviour behaviour) : reply_(std::move(reply)), behaviour_(behaviour) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof sa;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
            ADD_FAILURE() << "test server cannot listen";
            return;
        }
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~VendorTestServer() {
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }

    std::uint16_t Port() const { return port_; }
    // The request as the server saw it; complete once the check has returned.
    std::string Request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    static bool Readable(int fd, int milliseconds) {
        pollfd pfd{fd, POLLIN, 0};
        return poll(&pfd, 1, milliseconds) == 1;
    }

    void Serve() {
        if (!Readable(listener_, 5000)) return;
        int s = accept(listener_, nullptr, nullptr);
        if (s < 0) return;
        char chunk[1024];
        while (request_.find("\r\n\r\n") == std::string::npos && Readable(s, 5000)) {
            ssize_t n = recv(s, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            request_.append(chunk, static_cast<std::size_t>(n));
        }
        if (behaviour_ == Behaviour::Trickle) {
            // Until the client closes (or says anything): then it has given up.
            for (char c : reply_) {
                if (send(s, &c, 1, MSG_NOSIGNAL) != 1 || Readable(s, static_cast<int>(kTrickleInterval.count()))) {
                    break;
                }
            }
        } else if (behaviour_ != Behaviour::CloseAtOnce) {
            send(s, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        }
        if (behaviour_ == Behaviour::ReplyThenHold) {
            // Hold until the client gives up and closes.
            while (Readable(s, 5000) && recv(s, chunk, sizeof chunk, 0) > 0) {
            }
        }
        close(s);
    }

    std::string reply_;
    Behaviour behaviour_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::string request_;
    std::thread thread_;
};

struct Box {
    std::string text, caption;
    querka::UpdateBox kind;
};

// Records the boxes and the opened URLs; answers every box with `yes`.
struct RecordingPanel final : querka::UpdatePanel {
    bool yes = true;
    std::vector<Box> boxes;
    std::vector<std::string> urls;

    bool ShowBox(querka::UpdateBox kind, const char* text, const char* caption) override {
        boxes.push_back({text, caption, kind});
        return yes;
    }
    void OpenUrl(const char* url) override { urls.emplace_back(url); }
};

enum class Outcome { Update, NoUpdate, Error };

const char* CaptionOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Update: return "Update Available";
    case Outcome::NoUpdate: return "No Updates Found";
    case Outcome::Error: return "Unable to connect";
    }
    return "";
}

// Runs one check against 127.0.0.1:port and returns what it showed.
RecordingPanel RunCheck(std::uint16_t port, bool yes = true,
                        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    RecordingPanel panel;
    panel.yes = yes;
    querka::UpdateServer server{"127.0.0.1", port, limit};
    querka::CheckForUpdate("Querka", QUERKA_VERSION, kOsIdentifier, false, server, panel);
    return panel;
}

std::string Reply(const std::string& body) { return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body; }

TEST(CheckForUpdate, ScriptedReplies) {
    const std::string longLink = "http://dl.querka.example/" + std::string(1200, 'a');
    const std::string padding(4096, ' ');
    struct Case {
        const char* name;
        std::string reply;
        Outcome outcome;
        std::string opened;  // the URL that Yes opens; empty for none
    };
    const Case cases[] = {
        {"true with a link", Reply("<new>true</new><link>" + std::string(kLink) + "</link>"), Outcome::Update, kLink},
        {"TRUE", Reply("<new>TRUE</new><link>" + std::string(kLink) + "</link>"), Outcome::Update, kLink},
        {"True", Reply("<new>True</new><link>" + std::string(kLink) + "</link>"), Outcome::Update, kLink},
        {"link before new", Reply("<link>" + std::string(kLink) + "</link><new>true</new>"), Outcome::Update, kLink},
        {"bare tags, no header", "<new>true</new><link>https://a.example/</link>", Outcome::Update,
         "https://a.example/"},
        {"link containing the word link", Reply("<new>true</new><link>http://dl.querka.example/a/linkpage</link>"),
         Outcome::Update, "http://dl.querka.example/"},
        {"link longer than the tag buffer", Reply("<new>true</new><link>" + longLink + "</link>"), Outcome::Update,
         longLink.substr(0, 1023)},
        {"false", Reply("<new>false</new><link>" + std::string(kLink) + "</link>"), Outcome::NoUpdate, ""},
        {"empty new", Reply("<new></new><link>" + std::string(kLink) + "</link>"), Outcome::NoUpdate, ""},
        {"leading part t", Reply("<new>t</new><link>" + std::string(kLink) + "</link>"), Outcome::NoUpdate, ""},
        {"true and a blank", Reply("<new>true </new><link>" + std::string(kLink) + "</link>"), Outcome::NoUpdate, ""},
        {"truer", Reply("<new>truer</new><link>" + std::string(kLink) + "</link>"), Outcome::NoUpdate, ""},
        {"no link", Reply("<new>true</new>"), Outcome::NoUpdate, ""},
        {"link past the first 4096 bytes",
         Reply("<new>true</new>" + padding + "<link>" + std::string(kLink) + "</link>"), Outcome::NoUpdate, ""},
        {"file link", Reply("<new>true</new><link>file:///C:/Windows/System32/calc.exe</link>"), Outcome::NoUpdate, ""},
        {"program link", Reply("<new>true</new><link>calc.exe</link>"), Outcome::NoUpdate, ""},
        {"link with a blank", Reply("<new>true</new><link>http://a.example/ -x</link>"), Outcome::NoUpdate, ""},
        {"tags in capitals", Reply("<NEW>true</NEW><LINK>" + std::string(kLink) + "</LINK>"), Outcome::Error, ""},
        {"error page", "HTTP/1.0 404 Not Found\r\n\r\n<html>Not Found</html>", Outcome::Error, ""},
        {"ends right after <new>", Reply("<new>"), Outcome::Error, ""},
        {"ends in the closing tag", Reply("<new>true</new"), Outcome::Error, ""},
        {"new past the first 4096 bytes", Reply(padding + "<new>true</new>"), Outcome::Error, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VendorTestServer server(c.reply, Behaviour::Reply);
        auto ui = RunCheck(server.Port());
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, CaptionOf(c.outcome));
        std::vector<std::string> opened;
        if (!c.opened.empty()) opened.push_back(c.opened);
        EXPECT_EQ(ui.urls, opened);
    }
}

TEST(CheckForUpdate, SendsTheRequestAndShowsTheExactBoxes) {
    VendorTestServer server(Reply("<new>true</new><link>" + std::string(kLink) + "</link>"), Behaviour::Reply);
    auto ui = RunCheck(server.Port(), /*yes=*/false);
    EXPECT_EQ(server.Request(), "GET http://127.0.0.1/updates.php?ProgramName=Querka&MyVersion=" QUERKA_VERSION
                                "&OSVersion=Windows%20NT%206.1 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "An update is available! Would you like to go to the download page now?");
    EXPECT_EQ(ui.boxes[0].kind, querka::UpdateBox::Offer);
    EXPECT_TRUE(ui.urls.empty()) << "No opens nothing";

    VendorTestServer noUpdate(Reply("<new>false</new>"), Behaviour::Reply);
    ui = RunCheck(noUpdate.Port());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "No updates were found for your operating system");
    EXPECT_EQ(ui.boxes[0].kind, querka::UpdateBox::NoUpdate);

    VendorTestServer closes("", Behaviour::CloseAtOnce);
    ui = RunCheck(closes.Port());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "Unable to connect to 127.0.0.1 to check for updates!  "
              "Check your internet connection");
    EXPECT_EQ(ui.boxes[0].caption, "Unable to connect");
    EXPECT_EQ(ui.boxes[0].kind, querka::UpdateBox::Error);
}

// The whole check shares one limit: a server that never ends its reply,
// whether silent or sending a byte now and then, gets the box at the limit.
TEST(CheckForUpdate, ASlowServerEndsAtTheLimit) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kLimit = std::chrono::milliseconds(500);
    const std::string update = Reply("<new>true</new><link>" + std::string(kLink) + "</link>");
    struct Case {
        const char* name;
        std::string reply;
        Behaviour behaviour;
        Outcome outcome;
    };
    const Case cases[] = {
        {"never answers", "", Behaviour::ReplyThenHold, Outcome::Error},
        // What arrived before the limit is read.
        {"answers, then holds the connection", update, Behaviour::ReplyThenHold, Outcome::Update},
        // Each byte comes well within the limit, the whole reply long after it.
        {"trickles its answer", update, Behaviour::Trickle, Outcome::Error},
        // Read to its end, it would take some 7 s.
        {"trickles a tag in time", "<new>false</new>" + std::string(300, ' '), Behaviour::Trickle, Outcome::NoUpdate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VendorTestServer server(c.reply, c.behaviour);
        auto start = Clock::now();
        auto ui = RunCheck(server.Port(), true, kLimit);
        auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, kLimit);
        // Room for a sanitizer build on a busy machine; a check that waited
        // for the server (5 s) or read to the end would take longer.
        EXPECT_LT(elapsed, kLimit + std::chrono::seconds(2));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, CaptionOf(c.outcome));
    }
}

TEST(CheckForUpdate, RefusedConnectionShowsTheErrorBox) {
    // A bound socket that does not listen refuses, and keeps the port ours.
    int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof sa;
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&sa), &length), 0);

    auto ui = RunCheck(ntohs(sa.sin_port));
    close(bound);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Unable to connect");
    EXPECT_TRUE(ui.urls.empty());
}

}  // namespace
