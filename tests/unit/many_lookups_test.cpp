// querka-cli -f's run of many lines: the file's order whatever order the
// lines end in, the window that bounds how far it reads ahead, the lines
// it refuses, the exit status and the pacing of sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/file_lines.h"
#include "cli/many_lookups.h"
#include "cli/send_pacer.h"

namespace querka::cli {
namespace {

using namespace std::chrono_literals;

std::FILE* FileWith(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

std::string TextOf(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

struct Outputs {
    int status = -1;
    std::string out;
    std::string err;
};

Outputs RunLines(const std::string& input, std::size_t parallel, std::function<void(LineJob&)> runLine) {
    ManyLookups run;
    run.Input = FileWith(input);
    run.InputName = "names.txt";
    run.Parallel = parallel;
    run.RunLine = std::move(runLine);
    run.Out = std::tmpfile();
    run.Err = std::tmpfile();
    Outputs outputs;
    outputs.status = RunManyLookups(run);
    std::fclose(run.Input);
    outputs.out = TextOf(run.Out);
    outputs.err = TextOf(run.Err);
    return outputs;
}

// The summary's time, which varies.
std::string WithoutTime(std::string err) {
    const std::size_t in = err.rfind(" in ");
    const std::size_t s = err.find(" s: ", in);
    if (in != std::string::npos && s != std::string::npos) err.replace(in, s + 2 - in, " in <t> s");
    return err;
}

// The later a line, the sooner it ends; yet each is written in its place.
TEST(ManyLookups, WritesTheLinesInTheFilesOrderWhateverOrderTheyEnd) {
    std::string input;
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        input += "name" + std::to_string(i) + ".test\n";
        expected += "Domain: name" + std::to_string(i) + ".test\n";
    }
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    const Outputs outputs = RunLines(input, 8, [&](LineJob& job) {
        const int now = ++running;
        int most = mostRunning.load();
        while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60 - static_cast<int>(job.Number)) / 4);
        job.Out = "Domain: " + job.Words.front() + "\n";
        --running;
    });
    EXPECT_EQ(outputs.status, 0);
    EXPECT_EQ(outputs.out, expected);
    EXPECT_EQ(WithoutTime(outputs.err), "querka-cli: 60 lookups in <t> s: 60 answered, 0 errors, 0 no reply\n");
    // The pool is the only parallelism: never more than 8 at once, and all 8.
    EXPECT_EQ(mostRunning.load(), 8);
}

// A line that does not end holds up at most the window of finished lines
// behind it: the reader waits for its place, however long the file.
TEST(ManyLookups, ALineThatDoesNotEndHoldsUpNoMoreThanTheWindow) {
    constexpr std::size_t kParallel = 4;
    const std::size_t window = WindowOf(kParallel);
    std::string input;
    for (std::size_t i = 0; i < 10 * window; ++i) input += "n.test\n";
    std::mutex lock;
    std::condition_variable changed;
    std::size_t started = 0;
    std::size_t startedWhileHeld = 0;
    const Outputs outputs = RunLines(input, kParallel, [&](LineJob& job) {
        std::unique_lock<std::mutex> hold(lock);
        ++started;
        changed.notify_all();
        if (job.Number != 1) return;
        // Until the window is full and a while more, so that a line read past
        // it would have started.
        changed.wait_for(hold, 10s, [&] { return started >= window; });
        changed.wait_for(hold, 300ms, [] { return false; });
        startedWhileHeld = started;
    });
    EXPECT_EQ(outputs.status, 0);
    EXPECT_EQ(startedWhileHeld, window);
    EXPECT_EQ(started, 10 * window);
}

// A line too long or whose words do not split is told with its number, in
// its place among the others, and never run; the others still run.
TEST(ManyLookups, RefusesABadLineWithItsNumberAndRunsTheOthers) {
    std::vector<std::size_t> run;
    std::mutex lock;
    const std::string input = "a.test\n# note\n" + std::string(kMaxLineBytes + 1, 'x') + "\n'b.test\nc.test\n";
    const Outputs outputs = RunLines(input, 2, [&](LineJob& job) {
        const std::lock_guard<std::mutex> hold(lock);
        run.push_back(job.Number);
        job.Out = job.Words.front() + "\n";
        job.Err = job.Words.front() + " said\n";
    });
    std::sort(run.begin(), run.end());
    EXPECT_EQ(run, (std::vector<std::size_t>{1, 5}));
    EXPECT_EQ(outputs.status, 2);
    EXPECT_EQ(outputs.out, "a.test\nc.test\n");
    EXPECT_EQ(WithoutTime(outputs.err),
              "a.test said\n"
              "querka-cli: line 3: longer than 4096 bytes\n"
              "querka-cli: line 4: an unclosed '\n"
              "c.test said\n"
              "querka-cli: 2 lookups in <t> s: 2 answered, 0 errors, 0 no reply; 2 lines not looked up\n");
}

TEST(ManyLookups, AnInputThatCannotBeReadIsAUsageError) {
    ManyLookups run;
    run.Input = std::fopen("/", "r");
    ASSERT_NE(run.Input, nullptr);
    run.InputName = "/";
    run.RunLine = [](LineJob&) { ADD_FAILURE() << "nothing to run"; };
    run.Out = std::tmpfile();
    run.Err = std::tmpfile();
    EXPECT_EQ(RunManyLookups(run), 2);
    std::fclose(run.Input);
    EXPECT_EQ(TextOf(run.Out), "");
    EXPECT_EQ(WithoutTime(TextOf(run.Err)),
              "querka-cli: cannot read /: Is a directory\n"
              "querka-cli: 0 lookups in <t> s: 0 answered, 0 errors, 0 no reply\n");
}

// By the rules of several servers: any failure outweighs a difference, and
// the worst failure counts.
TEST(RunTally, TheWorstStatusOfTheLines) {
    const std::pair<std::vector<int>, int> cases[] = {
        {{}, 0},        {{0, 0}, 0}, {{0, 4, 0}, 4}, {{4, 1}, 1},    {{1, 0}, 1},
        {{3, 1, 4}, 3}, {{2, 1}, 2}, {{2, 3}, 3},    {{0, 2, 4}, 2},
    };
    for (const auto& [statuses, status] : cases) {
        RunTally tally;
        for (const int s : statuses) tally.Add(s);
        EXPECT_EQ(tally.ExitStatus(), status) << ::testing::PrintToString(statuses);
    }
    RunTally tally;
    for (const int s : {0, 4, 1, 3, 3, 2}) tally.Add(s);
    EXPECT_EQ(tally.Summary(1.234),
              "querka-cli: 5 lookups in 1.23 s: 2 answered, 1 error, 2 no reply; 1 line not looked up");
}

// Room above a bound in time for a sanitizer build on a busy 2-core machine.
constexpr double kLateRoom = 2.0;

// The first send goes at once: a pacer that made it wait its turn would
// hold it for its whole gap, at one send a second no less than 1 s.
TEST(SendPacer, TheFirstSendGoesAtOnce) {
    SendPacer pacer(1);
    const auto start = std::chrono::steady_clock::now();
    pacer.BeforeSend();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Q + 1 sends from several threads take at least a second.
TEST(SendPacer, SpacesTheSendsOfAllThreads) {
    constexpr std::uint32_t kPerSecond = 40;
    SendPacer pacer(kPerSecond);
    const auto start = std::chrono::steady_clock::now();
    pacer.BeforeSend();
    std::atomic<int> left{kPerSecond};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (left.fetch_sub(1) > 0) pacer.BeforeSend();
        });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 1.0 + kLateRoom);
}

}  // namespace
}  // namespace querka::cli
