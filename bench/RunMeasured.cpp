// bench_exec [--timeout SECONDS] [--stdout FILE] -- PROGRAM ARGS...: runs one program and prints
// its wall time, its peak resident memory and its exit status, as "name value" lines. A program
// that outlives the timeout is killed (status "killed").

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kDefaultTimeoutSeconds = 120;
constexpr int kPollMs = 1;
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    int timeoutSeconds = kDefaultTimeoutSeconds;
    std::string stdoutPath = "/dev/null";
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc) {
            timeoutSeconds = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--stdout") == 0 && first + 1 < argc) {
            stdoutPath = argv[++first];
        } else {
            break;
        }
    }
    if (first >= argc - 1 || std::strcmp(argv[first], "--") != 0 || timeoutSeconds <= 0) {
        std::fprintf(stderr,
                     "usage: bench_exec [--timeout SECONDS] [--stdout FILE] -- PROGRAM "
                     "ARGS...\n");
        return kExitUsage;
    }
    char** command = argv + first + 1;

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("bench_exec: fork");
        return 1;
    }
    if (child == 0) {
        const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
        }
        execvp(command[0], command);
        std::perror("bench_exec: exec");
        _exit(127);
    }

    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    rusage usage{};
    bool killed = false;
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) {
            break;
        }
        if (done < 0) {
            std::perror("bench_exec: wait");
            return 1;
        }
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("wall_ms %.3f\n", wallMs);
    std::printf("maxrss_kib %ld\n", usage.ru_maxrss);
    if (killed) {
        std::printf("status killed\n");
    } else if (WIFEXITED(status)) {
        std::printf("status %d\n", WEXITSTATUS(status));
    } else {
        std::printf("status signal%d\n", WTERMSIG(status));
    }
    return 0;
}
