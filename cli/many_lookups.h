// querka-cli -f: the lookups of a file's lines, many at once on a pool of
// threads, each a blocking lookup as it runs alone, written in the file's
// order.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace querka::cli {

// One line of the file, as a thread of the pool runs it.
struct LineJob {
    std::size_t Number = 0;          // the line's number, from 1
    std::vector<std::string> Words;  // the line's words (SplitWords)
    // What the run writes for the line, in the file's order: its block on
    // standard output and, just before it, its words on standard error.
    std::string Out;
    std::string Err;
    int ExitStatus = 0;  // as querka-cli's alone, 0 to 4; 2 for a line not looked up
};

// How many lines may wait, read or finished, behind the oldest one not yet
// written: a lookup that takes its whole deadline holds up at most this many
// finished ones, and the run's memory is bounded by it, whatever the length
// of the file.
inline std::size_t WindowOf(std::size_t parallel) { return 8 * parallel; }

// The exit statuses of the lines together, by the rules of several servers:
// the worst of 1 (an error answered), 2 (a line not looked up) and 3 (no
// reply) when any line has one, else 4 when some line's servers differ,
// else 0. And the counts of the summary.
class RunTally {
public:
    void Add(int exitStatus);
    int ExitStatus() const;
    // The summary: "querka-cli: 3 lookups in 0.52 s: 1 answered, 1 error,
    // 1 no reply", and "; 2 lines not looked up" when there are such lines.
    std::string Summary(double seconds) const;

    std::size_t Lookups = 0;
    std::size_t Answered = 0;  // status 0 or 4
    std::size_t Errors = 0;    // 1
    std::size_t NoReply = 0;   // 3
    std::size_t Refused = 0;   // 2: the line's usage error

private:
    bool differ_ = false;
    int worstFailure_ = 0;
};

struct ManyLookups {
    std::FILE* Input = nullptr;
    std::string InputName;      // for the message when the input cannot be read
    std::size_t Parallel = 32;  // threads, each with one lookup at a time
    // Runs one line: fills its Out, Err and ExitStatus. Called on Parallel
    // threads at once, each with a line of its own.
    std::function<void(LineJob&)> RunLine;
    // Standard error is a terminal: a progress line there, written over in
    // place every 200 ms, gone at the end.
    bool Progress = false;
    // Ctrl+C (SIGINT) stops the run: no further line is started, the lines
    // that ended are written in their order, then the summary, and the
    // process ends at once with status 130.
    bool CatchInterrupt = false;
    std::FILE* Out = stdout;
    std::FILE* Err = stderr;
};

// Reads the input's lines (LineReader), runs each (RunLine) and writes what
// came of them in the file's order, each as soon as the lines before it are
// written; then the summary on Err. A line too long or whose words do not
// split is reported with its number on Err and not run. Returns the run's
// exit status (RunTally), at least 2 when the input could not be read to its
// end.
int RunManyLookups(const ManyLookups& run);

}  // namespace querka::cli
