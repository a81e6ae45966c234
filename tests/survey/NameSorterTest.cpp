// The background sorter: collation order, ties in the order added, across batches, takes
// and clears; its thread, the work without one, and a failure on that thread.
#include "app/survey/NameSorter.h"

#include "app/survey/WorkPool.h"
#include "tests/survey/InjectedFaults.h"

#include <QCollator>
#include <QTest>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>

namespace {

const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// Names over a small alphabet, so that many are equal or differ only in case or accent.
std::vector<std::string> RandomNames(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    const char* pieces[] = {"a", "A", "b", "\xc3\xa9", "e", "E", "-", "1", "z", " "};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < length; ++k) {
            name += pieces[random() % std::size(pieces)];
        }
        names.push_back(name);
    }
    return names;
}

// Checks that `order` numbers names[first] on (0 for names[first]) once each, in the
// order of QCollator, ties rising.
void ExpectSorted(const std::vector<std::string>& names, const std::vector<std::uint32_t>& order,
                  std::size_t first, std::size_t count) {
    ASSERT_EQ(order.size(), count);
    std::vector<bool> seen(count);
    QCollator collator(kUs);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_LT(order[i], count);
        ASSERT_FALSE(seen[order[i]]) << "number twice: " << order[i];
        seen[order[i]] = true;
        if (i > 0) {
            const int c = collator.compare(QString::fromUtf8(names[first + order[i - 1]]),
                                           QString::fromUtf8(names[first + order[i]]));
            ASSERT_LE(c, 0) << "at " << i;
            if (c == 0) {
                ASSERT_LT(order[i - 1], order[i]) << "equal names out of their order at " << i;
            }
        }
    }
}

TEST(NameSorter, OrdersAcrossManyBatchesWithTiesInTheOrderAdded) {
    const std::vector<std::string> names = RandomNames(5000, 7);
    for (const std::size_t batch : {1u, 3u, 64u, 4096u, 10000u}) {
        SCOPED_TRACE(batch);
        TNameSorter sorter(kUs, std::make_shared<TWorkPool>(), batch);
        for (std::uint32_t i = 0; i < names.size(); ++i) {
            sorter.Add(names[i]);
        }
        EXPECT_FALSE(sorter.Empty());
        ExpectSorted(names, sorter.Take(), 0, names.size());
        EXPECT_TRUE(sorter.Empty());
        EXPECT_TRUE(sorter.Take().empty());
    }
}

TEST(NameSorter, TakesAndClearsInTurn) {
    const std::vector<std::string> names = RandomNames(3000, 11);
    TNameSorter sorter(kUs, std::make_shared<TWorkPool>(), 50);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        sorter.Add(names[i]);
    }
    ExpectSorted(names, sorter.Take(), 0, 1000);
    // Cleared work is gone, whether queued, being sorted or still filling.
    for (std::uint32_t i = 1000; i < 2000; ++i) {
        sorter.Add(names[i]);
    }
    sorter.Clear();
    EXPECT_TRUE(sorter.Empty());
    EXPECT_TRUE(sorter.Take().empty());
    for (std::uint32_t i = 2000; i < 3000; ++i) {
        sorter.Add(names[i]);
    }
    ExpectSorted(names, sorter.Take(), 2000, 1000);
}

// The threads of this process now.
int TaskCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(tasks);
    }
    return count;
}

TEST(NameSorter, StopsCleanlyWithWorkLeft) {
    const std::vector<std::string> names = RandomNames(20000, 13);
    // A sanitizer starts a helper thread of its own at the first thread it sees: let that
    // happen before counting.
    std::thread([] {}).join();
    const int before = TaskCount();
    const int started = test::ThreadsStarted();
    {
        TNameSorter sorter(kUs, std::make_shared<TWorkPool>(), 10);
        for (std::uint32_t i = 0; i < names.size(); ++i) {
            sorter.Add(names[i]);
        }
        EXPECT_LE(test::ThreadsStarted(), started + static_cast<int>(TWorkPool::DefaultThreads()))
            << "the pool's threads, not one for every batch";
        // Destroyed here with batches queued: no hang, no leak, no use after free.
    }
    // The sorter's thread is gone with it (the kernel may take a moment to drop its entry).
    EXPECT_TRUE(QTest::qWaitFor([&] { return TaskCount() == before; }, 5000))
        << TaskCount() << " threads, " << before << " before";
}

TEST(NameSorter, FewerNamesThanABatchStartNoThread) {
    const std::vector<std::string> names = RandomNames(63, 17);
    const int started = test::ThreadsStarted();
    TNameSorter sorter(kUs, std::make_shared<TWorkPool>(), 64);
    for (const std::string& name : names) {
        sorter.Add(name);
    }
    ExpectSorted(names, sorter.Take(), 0, names.size());
    EXPECT_EQ(test::ThreadsStarted(), started);
}

TEST(NameSorter, WithoutAThreadTheCallerSorts) {
    const std::vector<std::string> names = RandomNames(2000, 19);
    const test::TRefusedThreads refused;
    TNameSorter sorter(kUs, std::make_shared<TWorkPool>(), 16);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        sorter.Add(names[i]);
    }
    ExpectSorted(names, sorter.Take(), 0, 1000);
    // Asked once; the sorter then keeps to the caller's thread.
    EXPECT_EQ(refused.Refused(), 1);
    for (std::uint32_t i = 1000; i < 2000; ++i) {
        sorter.Add(names[i]);
    }
    sorter.Clear();
    EXPECT_TRUE(sorter.Take().empty());
    for (std::uint32_t i = 1000; i < 2000; ++i) {
        sorter.Add(names[i]);
    }
    ExpectSorted(names, sorter.Take(), 1000, 1000);
    EXPECT_EQ(refused.Refused(), 1);
}

TEST(NameSorter, AFailureOnItsThreadComesOutOfTakeOnce) {
    // Each name's key is some 128 KiB, so a batch's keys outgrow 1 MiB on the thread.
    const std::vector<std::string> big(16, std::string(128 * 1024, 'a'));
    const std::vector<std::string> names = RandomNames(100, 23);
    TNameSorter sorter(kUs, std::make_shared<TWorkPool>(), 16);
    {
        const test::TFailingAllocations failing(1024 * 1024);
        for (const std::string& name : big) {
            sorter.Add(name);
        }
        // A later batch queued behind the failure is dropped with it.
        for (const std::string& name : names) {
            sorter.Add(name);
        }
        EXPECT_THROW(sorter.Take(), std::bad_alloc);
        EXPECT_GE(failing.Refused(), 1);
    }
    // The failed names are forgotten; the sorter goes on with new ones.
    EXPECT_TRUE(sorter.Empty());
    EXPECT_TRUE(sorter.Take().empty());
    for (const std::string& name : names) {
        sorter.Add(name);
    }
    ExpectSorted(names, sorter.Take(), 0, names.size());
}

} // namespace
