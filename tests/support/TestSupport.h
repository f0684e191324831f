#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// 25 listed symbols, indices included: two batches on both tabs, and any 20 lines in a row name
// 20 different symbols.
inline constexpr char kListedPortfolio[] =
    "^DJI\nAAPL\nMSFT\nIBM\nT\nGE\nF\nKO\nXOM\nJPM\nINTC\nCSCO\nORCL\nWMT\nPG\nJNJ\nPFE\nMRK\n"
    "DIS\nBA\nCAT\nMMM\nHD\nMCD\nNVDA\n";
inline constexpr int kListedSymbols = 25;

// Spins the Qt event loop until pred() holds or timeoutMs passes; returns pred()'s last value.
// Worker threads that hand work to the window thread need the loop running while a test waits.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 30000);

// Processes pending events for about ms milliseconds.
void SpinEvents(int ms);

// The command line of a running process (from /proc), its program first; empty once it is gone.
std::vector<std::string> ProcessArguments(long long pid);
// True when a file below folder (hidden ones too) holds text.
bool AnyFileHolds(const std::string& folder, const std::string& text);

// A fresh empty folder under the system temp folder, removed when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

  private:
    std::string path_;
};

// Number of open file descriptors of this process.
int OpenFdCount();
// The same less event descriptors: a painted window starts Qt's pooled drawing threads at any
// paint, each holding an event descriptor of its own until it expires, so a window test counts
// the files, sockets and pipes it is about.
int OpenFdCountWithoutEventFds();

// A small tmpfs mounted on a folder for one test; mounted() is false where mounting is not
// permitted.
class SmallTmpfs {
  public:
    explicit SmallTmpfs(const std::string& folder);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    bool MakeReadOnly();

  private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// Makes a folder that holds its files already one this process cannot write into: mode 0555,
// and for the superuser, whom permissions do not stop, a read-only tmpfs laid over it with
// copies of its files. Empty when done, else why it could not be (the test then skips).
class UnwritableFolder {
  public:
    explicit UnwritableFolder(const std::string& folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    const std::string& failure() const { return failure_; }

  private:
    std::string folder_;
    std::unique_ptr<SmallTmpfs> tmpfs_;
    std::string failure_;
};

}  // namespace testsupport
