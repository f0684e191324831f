// bench_close_time TICKLANE [--runs N]: how long the window takes to end after a termination
// signal (the close button's path), while a load waits on a site that accepted the request and
// says nothing, and as a baseline while no load runs. Prints "name value" lines: the medians in
// milliseconds and the number of runs that did not end within the bound.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 5;
constexpr int kBoundMs = 30000;  // a run that takes longer is counted as hung and killed
constexpr int kSettleMs = 300;   // the window is up and, with a load, waiting in its receive
constexpr int kPollMs = 1;
constexpr int kConnectionWaitMs = 20000;

// A loopback site that accepts connections, reads nothing back and never answers.
class SilentSite {
  public:
    SilentSite() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener_, 16);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) {
                    return;
                }
                held_.push_back(connection);
                ++accepted_;
            }
        });
    }
    ~SilentSite() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        for (const int connection : held_) {
            ::close(connection);
        }
    }
    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::vector<int> held_;
    std::thread thread_;
};

// Starts the window in folder; with a load, waits for its request to reach the site. Then sends
// SIGTERM and returns the milliseconds until the process has ended (-1: it had to be killed).
double CloseMs(const std::string& program, const std::string& folder, bool withLoad,
               const SilentSite& site) {
    const int acceptedBefore = site.accepted();
    const std::string host = "127.0.0.1:" + std::to_string(site.port());
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        if (withLoad) {
            ::execl(program.c_str(), program.c_str(), "--quote-host", host.c_str(), "--load",
                    static_cast<char*>(nullptr));
        } else {
            ::execl(program.c_str(), program.c_str(), "--quote-host", host.c_str(),
                    static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    if (withLoad) {
        const auto until = Clock::now() + std::chrono::milliseconds(kConnectionWaitMs);
        while (site.accepted() == acceptedBefore && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    const auto start = Clock::now();
    ::kill(child, SIGTERM);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() - start > std::chrono::milliseconds(kBoundMs)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_close_time TICKLANE [--runs N]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs =
        argc >= 4 && std::strcmp(argv[2], "--runs") == 0 ? std::atoi(argv[3]) : kDefaultRuns;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_close_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "input.txt") << "IBM\nMSFT\nAAPL\n";

    SilentSite site;
    std::vector<double> stalled;
    std::vector<double> idle;
    int hung = 0;
    for (int run = 0; run < runs; ++run) {
        for (const bool withLoad : {true, false}) {
            const double ms = CloseMs(program, folder.string(), withLoad, site);
            if (ms < 0) {
                ++hung;
            } else {
                (withLoad ? stalled : idle).push_back(ms);
            }
        }
    }
    std::filesystem::remove_all(folder);
    std::printf("close_ms_stalled_load %.1f\n", Median(stalled));
    std::printf("close_ms_idle %.1f\n", Median(idle));
    std::printf("close_runs_hung %d\n", hung);
    return 0;
}
