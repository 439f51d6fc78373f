#pragma once

// Starting a program with its standard streams redirected, for the tests
// and benchmarks that run typonaut-cli as a process: here, beside both,
// since tests/ and bench/ sit side by side and neither includes the other.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

extern char **environ;

struct Streams {
    const char *in = nullptr;  // a file to read, or ours when none
    const char *out = nullptr; // a file to write, created or truncated
    const char *err = nullptr;
    int outFd = -1;            // or a descriptor to write to
    int closeFd = -1;          // a descriptor that the child must not hold
    int inFd = -1;             // a descriptor to read, in place of `in`
};

// Starts `command`, looked up on PATH when it names no folder; -1 when it
// could not be started.
inline pid_t Start(std::vector<std::string> command, const Streams &streams)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.in)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams.in, O_RDONLY, 0);
    if (streams.inFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.inFd, STDIN_FILENO);
    if (streams.out)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (streams.outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.outFd, STDOUT_FILENO);
    if (streams.closeFd >= 0)
        posix_spawn_file_actions_addclose(&actions, streams.closeFd);
    if (streams.err)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (auto &part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a child: its exit status, 128 + the signal that ended it, or
// -1 when there is no such child; what it used into `usage` when given.
inline int Wait(pid_t pid, rusage *usage = nullptr)
{
    int status = 0;
    if (pid < 0 || wait4(pid, &status, 0, usage) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int Run(std::vector<std::string> command, const Streams &streams)
{
    return Wait(Start(std::move(command), streams));
}

// Writes all of `size` bytes to `fd`; false when its reader went away.
inline bool WriteAll(int fd, const char *bytes, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        const ssize_t wrote = ::write(fd, bytes + at, size - at);
        if (wrote <= 0)
            return false;
        at += std::size_t(wrote);
    }
    return true;
}

// A run of a command fed through a pipe: what it did and what it used.
struct FedRun {
    int status = -1;  // as Wait has it
    bool fed = false; // the feed wrote all it had
    double seconds = 0;
    rusage usage{};
};

// Starts `command` reading a pipe, as much as `feed(fd)` writes into it
// (false when it stopped early), and waits for it, timed from its start.
template <class Feed>
FedRun RunFed(std::vector<std::string> command, Streams streams, Feed &&feed)
{
    FedRun run;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return run;
    streams.inFd = ends[0];
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Start(std::move(command), streams);
    ::close(ends[0]);
    run.fed = pid > 0 && feed(ends[1]);
    ::close(ends[1]);
    run.status = Wait(pid, &run.usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// The peak resident size of one run of `command`, in megabytes; 0 when it
// failed.
inline double RunPeakMegabytes(std::vector<std::string> command, const Streams &streams)
{
    rusage usage{};
    if (Wait(Start(std::move(command), streams), &usage) != 0)
        return 0;
    return double(usage.ru_maxrss) / 1024;
}
