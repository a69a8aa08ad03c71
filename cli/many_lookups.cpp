// querka-cli -f: a reader thread, a pool of lookup threads and the calling
// thread as the writer, around a ring of WindowOf(N) lines. The reader takes
// a free place in the ring for each line it reads, so that it never runs
// more than the ring ahead of the writer; the lookup threads take the lines
// to look up in the order read; the writer writes each line's block once it
// and every line before it have ended, and frees its place.
#include "cli/many_lookups.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/file_lines.h"
#include "system/thread.h"

namespace querka::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kProgressEvery{200};
// A wait that ends only when it is given something: long, and waited again.
constexpr std::chrono::milliseconds kLongWait{3600000};
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Ctrl+C: the flag, and the writer's semaphore to wake it (a post is safe
// in a signal handler).
std::atomic<bool> Interrupted{false};
std::atomic<Semaphore*> InterruptWakes{nullptr};

extern "C" void OnInterrupt(int /*signal*/) {
    Interrupted.store(true);
    Semaphore* wakes = InterruptWakes.load();
    if (wakes != nullptr) PostSemaphore(wakes);
}

struct Place {
    LineJob Job;
    std::atomic<bool> Done{false};
};

struct Pool;

struct PoolThread : ThreadStart {
    Pool* Shared = nullptr;
};

struct Pool {
    const ManyLookups* Run = nullptr;
    std::vector<Place> Ring;
    // The numbers (in read order, from 0) of the lines to look up, in the
    // order read: lookup k is the line Queue[k % ring].
    std::vector<std::size_t> Queue;
    std::atomic<std::size_t> Read{0};      // lines placed in the ring
    std::atomic<std::size_t> Taken{0};     // lookups taken by a thread
    std::atomic<std::size_t> Finished{0};  // lookups ended
    std::atomic<bool> InputEnded{false};
    bool ReadFailed = false;  // with InputEnded
    int ReadErrno = 0;
    std::atomic<bool> Stopping{false};
    Semaphore* LinesReady = nullptr;    // a lookup to take, or Stopping
    Semaphore* PlacesFree = nullptr;    // a place for the reader
    Semaphore* LinesEnded = nullptr;    // a line ended, or the input did
    Semaphore* ThreadsEnded = nullptr;  // a thread of the pool returned
    PoolThread Reader;
    std::vector<PoolThread> Lookups;
};

void Wait(Semaphore* semaphore) {
    while (!WaitSemaphore(semaphore, kLongWait)) {
    }
}

// A line that is not looked up: its usage error.
void Refuse(LineJob& job, const std::string& reason) {
    job.Err = "querka-cli: line " + std::to_string(job.Number) + ": " + reason + "\n";
    job.ExitStatus = kExitUsage;
}

// The line as the run takes it: false when it is refused, its reason in Err.
bool TakeLine(const FileLine& line, LineJob& job) {
    job = LineJob{};
    job.Number = line.Number;
    if (line.TooLong) {
        Refuse(job, "longer than " + std::to_string(kMaxLineBytes) + " bytes");
        return false;
    }
    std::string reason;
    if (!SplitWords(line.Text, job.Words, reason)) {
        Refuse(job, reason);
        return false;
    }
    return true;
}

void ReadLines(ThreadStart* start) {
    Pool& pool = *static_cast<PoolThread*>(start)->Shared;
    const std::size_t ring = pool.Ring.size();
    LineReader reader(pool.Run->Input);
    FileLine line;
    std::size_t lookups = 0;
    for (std::size_t n = 0;; ++n) {
        Wait(pool.PlacesFree);
        if (pool.Stopping.load(std::memory_order_acquire) || !reader.Next(line)) break;
        Place& place = pool.Ring[n % ring];
        const bool lookup = TakeLine(line, place.Job);
        if (lookup) pool.Queue[lookups++ % ring] = n;
        pool.Read.store(n + 1, std::memory_order_release);
        if (lookup) {
            PostSemaphore(pool.LinesReady);
        } else {
            place.Done.store(true, std::memory_order_release);
            PostSemaphore(pool.LinesEnded);
        }
    }
    pool.ReadFailed = reader.Failed();
    pool.ReadErrno = errno;
    pool.InputEnded.store(true, std::memory_order_release);
    PostSemaphore(pool.LinesEnded);
    PostSemaphore(pool.ThreadsEnded);
}

void LookUpLines(ThreadStart* start) {
    Pool& pool = *static_cast<PoolThread*>(start)->Shared;
    const std::size_t ring = pool.Ring.size();
    for (;;) {
        Wait(pool.LinesReady);
        if (pool.Stopping.load(std::memory_order_acquire)) break;
        const std::size_t k = pool.Taken.fetch_add(1);
        Place& place = pool.Ring[pool.Queue[k % ring] % ring];
        pool.Run->RunLine(place.Job);
        place.Done.store(true, std::memory_order_release);
        pool.Finished.fetch_add(1);
        PostSemaphore(pool.LinesEnded);
    }
    PostSemaphore(pool.ThreadsEnded);
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What the writer has on standard error's last line: the progress line,
// which anything else written there first wipes.
class Progress {
public:
    Progress(const ManyLookups& run, Clock::time_point start) : run_(run), start_(start) {}

    void Draw(std::size_t done, std::size_t inFlight) {
        if (!run_.Progress) return;
        const double seconds = SecondsSince(start_);
        const double perSecond = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        char text[128];
        const int length = std::snprintf(text, sizeof text, "\r%zu done, %zu in flight, %.0f lookups a second", done,
                                         inFlight, perSecond);
        if (length <= 0) return;
        std::string line(text, static_cast<std::size_t>(length));
        const std::size_t width = line.size();
        // Over a longer line before it, blanks.
        if (width < shown_) line.append(shown_ - width, ' ');
        std::fputs(line.c_str(), run_.Err);
        std::fflush(run_.Err);
        shown_ = width;
    }
    void Wipe() {
        if (shown_ == 0) return;
        std::fputs(("\r" + std::string(shown_, ' ') + "\r").c_str(), run_.Err);
        shown_ = 0;
    }

private:
    const ManyLookups& run_;
    Clock::time_point start_;
    std::size_t shown_ = 0;
};

// Writes one line's words and tallies its status.
void WriteLine(const ManyLookups& run, const LineJob& job, RunTally& tally) {
    if (!job.Err.empty()) std::fwrite(job.Err.data(), 1, job.Err.size(), run.Err);
    if (!job.Out.empty()) std::fwrite(job.Out.data(), 1, job.Out.size(), run.Out);
    tally.Add(job.ExitStatus);
}

void WriteSummary(const ManyLookups& run, const RunTally& tally, Clock::time_point start) {
    std::fputs((tally.Summary(SecondsSince(start)) + "\n").c_str(), run.Err);
    std::fflush(run.Err);
}

// The end of an input that could not be read to its end.
int AfterInput(const ManyLookups& run, bool failed, int error, int status) {
    if (!failed) return status;
    std::fprintf(run.Err, "querka-cli: cannot read %s: %s\n", run.InputName.c_str(), std::strerror(error));
    return std::max(status, kExitUsage);
}

// Without threads: each line read, looked up and written in turn.
int RunInTurn(const ManyLookups& run) {
    const Clock::time_point start = Clock::now();
    LineReader reader(run.Input);
    FileLine line;
    LineJob job;
    RunTally tally;
    while (!Interrupted.load() && reader.Next(line)) {
        if (TakeLine(line, job)) run.RunLine(job);
        WriteLine(run, job, tally);
        std::fflush(run.Out);
    }
    const bool failed = reader.Failed();
    const int error = errno;
    const int status = AfterInput(run, failed, error, tally.ExitStatus());
    WriteSummary(run, tally, start);
    return Interrupted.load() ? kExitInterrupted : status;
}

// Ctrl+C: what ended is written in its order, then the summary, and the
// process ends without waiting for the lookups still running.
[[noreturn]] void EndInterrupted(const ManyLookups& run, Pool& pool, std::size_t written, RunTally& tally,
                                 Progress& progress, Clock::time_point start) {
    pool.Stopping.store(true, std::memory_order_release);
    const std::size_t read = pool.Read.load(std::memory_order_acquire);
    progress.Wipe();
    for (std::size_t n = written; n < read; ++n) {
        const Place& place = pool.Ring[n % pool.Ring.size()];
        if (place.Done.load(std::memory_order_acquire)) WriteLine(run, place.Job, tally);
    }
    std::fflush(run.Out);
    std::fputs("querka-cli: interrupted\n", run.Err);
    WriteSummary(run, tally, start);
    std::_Exit(kExitInterrupted);
}

// Waits for the threads of the pool that were started to return.
void StopPool(Pool& pool, std::size_t started) {
    pool.Stopping.store(true, std::memory_order_release);
    for (std::size_t i = 0; i < pool.Lookups.size(); ++i) PostSemaphore(pool.LinesReady);
    for (std::size_t i = 0; i < started; ++i) Wait(pool.ThreadsEnded);
}

int RunPool(const ManyLookups& run, Pool& pool) {
    const Clock::time_point start = Clock::now();
    const std::size_t ring = pool.Ring.size();
    for (std::size_t i = 0; i < ring; ++i) PostSemaphore(pool.PlacesFree);
    std::size_t started = 0;
    for (PoolThread& thread : pool.Lookups) {
        thread.Entry = LookUpLines;
        thread.Shared = &pool;
        if (StartDetachedThread(&thread)) ++started;
    }
    pool.Reader.Entry = ReadLines;
    pool.Reader.Shared = &pool;
    if (started == 0 || !StartDetachedThread(&pool.Reader)) {
        StopPool(pool, started);
        return RunInTurn(run);
    }
    ++started;

    RunTally tally;
    Progress progress(run, start);
    std::size_t written = 0;
    auto nextDraw = start + kProgressEvery;
    for (;;) {
        if (run.CatchInterrupt && Interrupted.load()) EndInterrupted(run, pool, written, tally, progress, start);
        const bool ended = pool.InputEnded.load(std::memory_order_acquire);
        const std::size_t read = pool.Read.load(std::memory_order_acquire);
        bool wrote = false;
        for (; written < read; ++written) {
            Place& place = pool.Ring[written % ring];
            if (!place.Done.load(std::memory_order_acquire)) break;
            if (!wrote) progress.Wipe();
            wrote = true;
            WriteLine(run, place.Job, tally);
            place.Job = LineJob{};
            place.Done.store(false, std::memory_order_relaxed);
            PostSemaphore(pool.PlacesFree);
        }
        if (wrote) std::fflush(run.Out);
        if (ended && written == read) break;
        if (Clock::now() >= nextDraw || wrote) {
            const std::size_t finished = pool.Finished.load();
            progress.Draw(tally.Lookups, pool.Taken.load() - std::min(finished, pool.Taken.load()));
            nextDraw = Clock::now() + kProgressEvery;
        }
        WaitSemaphore(pool.LinesEnded, run.Progress ? kProgressEvery : kLongWait);
    }
    progress.Wipe();
    StopPool(pool, started);
    const int status = AfterInput(run, pool.ReadFailed, pool.ReadErrno, tally.ExitStatus());
    WriteSummary(run, tally, start);
    return status;
}

}  // namespace

void RunTally::Add(int exitStatus) {
    if (exitStatus == kExitUsage) {
        ++Refused;
    } else {
        ++Lookups;
    }
    if (exitStatus == 0 || exitStatus == 4) ++Answered;
    if (exitStatus == 1) ++Errors;
    if (exitStatus == 3) ++NoReply;
    if (exitStatus == 4) differ_ = true;
    if (exitStatus >= 1 && exitStatus <= 3) worstFailure_ = std::max(worstFailure_, exitStatus);
}

int RunTally::ExitStatus() const {
    if (worstFailure_ != 0) return worstFailure_;
    return differ_ ? 4 : 0;
}

std::string RunTally::Summary(double seconds) const {
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", seconds);
    std::string text = "querka-cli: " + std::to_string(Lookups) + (Lookups == 1 ? " lookup" : " lookups") + " in " +
                       time + " s: " + std::to_string(Answered) + " answered, " + std::to_string(Errors) +
                       (Errors == 1 ? " error, " : " errors, ") + std::to_string(NoReply) + " no reply";
    if (Refused != 0) text += "; " + std::to_string(Refused) + (Refused == 1 ? " line" : " lines") + " not looked up";
    return text;
}

int RunManyLookups(const ManyLookups& run) {
    Interrupted.store(false);
    const std::size_t parallel = std::max<std::size_t>(run.Parallel, 1);
    auto pool = std::make_unique<Pool>();
    pool->Run = &run;
    pool->Ring = std::vector<Place>(WindowOf(parallel));
    pool->Queue.resize(pool->Ring.size());
    pool->Lookups.resize(parallel);
    pool->LinesReady = NewSemaphore();
    pool->PlacesFree = NewSemaphore();
    pool->LinesEnded = NewSemaphore();
    pool->ThreadsEnded = NewSemaphore();
    const bool semaphores = pool->LinesReady != nullptr && pool->PlacesFree != nullptr && pool->LinesEnded != nullptr &&
                            pool->ThreadsEnded != nullptr;
    if (run.CatchInterrupt) {
        InterruptWakes.store(pool->LinesEnded);
        std::signal(SIGINT, OnInterrupt);
    }
    const int status = semaphores ? RunPool(run, *pool) : RunInTurn(run);
    if (run.CatchInterrupt) {
        std::signal(SIGINT, SIG_DFL);
        InterruptWakes.store(nullptr);
    }
    DeleteSemaphore(pool->LinesReady);
    DeleteSemaphore(pool->PlacesFree);
    DeleteSemaphore(pool->LinesEnded);
    DeleteSemaphore(pool->ThreadsEnded);
    return status;
}

}  // namespace querka::cli
