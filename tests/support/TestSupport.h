#pragma once

#include <functional>
#include <string>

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

}  // namespace testsupport
