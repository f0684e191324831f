// 200 loads in a row through the real window, alternating the two tabs, with a menu sort and a
// find between them, against the local quote site. Every load must complete, and memory must
// level off: the live heap after the first 60 loads may grow by less than 1 MiB by the end; a
// leak shows in the 140 loads after the first 60. The live heap, not resident memory: on a busy
// machine the allocator's per-thread arenas (a worker thread a load) keep freed pages resident
// in amounts that vary with the load on the machine (six soaks side by side: resident memory
// grew by 0.07-1.1 MiB from load 60 to 200, the heap in use, 4.4 MB, by 11-66 KB). Under
// AddressSanitizer its own count of the live heap is read (its quarantine keeps freed blocks
// resident on purpose) and LeakSanitizer checks for leaks when the program ends.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "quote/QuoteServer.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

using ui::QuoteGrid;
using ui::TFormQuote;

// Under AddressSanitizer, as GCC says it and as clang does.
#if defined(__SANITIZE_ADDRESS__)
#define TICKLANE_SOAK_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TICKLANE_SOAK_HEAP 1
#endif
#endif
#if defined(TICKLANE_SOAK_HEAP)
// From the AddressSanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kLoads = 200;
constexpr int kWarmUpLoads = 60;
constexpr long kGrowthLimitBytes = 1024 * 1024;

// The program's live heap: in the allocator's blocks in use, small and mapped.
long HeldBytes() {
#if defined(TICKLANE_SOAK_HEAP)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = ::mallinfo2();
    return static_cast<long>(heap.uordblks + heap.hblkhd);
#endif
}

TEST(Soak, TwoHundredLoadsWithSortsAndFindsThroughTheWindow) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir home;
    home.write("input.txt", testsupport::kListedPortfolio);
    const QString startFolder = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(home.path()));
    std::vector<platform::MessageRequest> messages;
    platform::SetMessageHandler([&](const platform::MessageRequest& request) {
        messages.push_back(request);
        return platform::MessageAnswer::Ok;
    });

    auto session = std::make_unique<QuoteSession>();
    auto form = std::make_unique<TFormQuote>(*session);
    form->Server = *quote::ParseQuoteServer(site.hostPort().toStdString());
    form->FindPauseMs = 0;
    form->show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return platform::TThread::RunningCount() == 0; }));
    form->Portfolio->setText(QStringLiteral("input.txt"));
    form->Portfolio1->setText(QStringLiteral("input.txt"));
    messages.clear();

    long heldAfterWarmUp = 0;
    int completed = 0;
    for (int load = 0; load < kLoads; ++load) {
        const bool delayed = load % 2 == 0;
        if (delayed) {
            form->BtnQuoteClick();
        } else {
            form->BtnQuote1Click();
        }
        ASSERT_TRUE(testsupport::WaitFor([&] {
            return !form->DelayedLoad.Running() && !form->RtLoad.Running() &&
                   platform::TThread::RunningCount() == 0;
        })) << "load "
            << load << " did not end";
        const QuoteGrid& grid = delayed ? *form->QT1 : *form->RT1;
        completed += grid.RowCount() == testsupport::kListedSymbols &&
                             form->BtnQuote->isEnabled() && form->BtnQuote1->isEnabled()
                         ? 1
                         : 0;
        if (delayed) {
            // A menu sort (a thread of its own) and a find between loads.
            if (load % 4 == 0) {
                form->Alphabetically1Click();
            } else {
                form->byChange1Click();
            }
            ASSERT_TRUE(
                testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
            form->Edit2->setText(load % 4 == 0 ? QStringLiteral("ibm") : QStringLiteral("KO"));
            form->Button2Click();
        }
        testsupport::SpinEvents(1);
        if (load + 1 == kWarmUpLoads) {
            heldAfterWarmUp = HeldBytes();
        }
    }
    const long heldAtEnd = HeldBytes();

    EXPECT_EQ(completed, kLoads);
    EXPECT_TRUE(messages.empty()) << messages.front().caption << ": " << messages.front().text;
    ASSERT_GT(heldAfterWarmUp, 0);
    RecordProperty("held_bytes_after_warm_up", static_cast<int>(heldAfterWarmUp));
    RecordProperty("held_bytes_at_end", static_cast<int>(heldAtEnd));
    std::printf("soak: held %ld bytes after %d loads, %ld bytes after %d (growth %ld)\n",
                heldAfterWarmUp, kWarmUpLoads, heldAtEnd, kLoads, heldAtEnd - heldAfterWarmUp);
    EXPECT_LT(heldAtEnd - heldAfterWarmUp, kGrowthLimitBytes);

    form.reset();
    platform::SetMessageHandler(nullptr);
    QDir::setCurrent(startFolder);
}

}  // namespace
