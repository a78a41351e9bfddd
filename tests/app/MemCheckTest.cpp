/*
 * Tests TMemCheck, which sits between callers and a memory manager's get, free and realloc entry
 * points and keeps a signed count of live blocks. Its leak report and decimal text are tested here
 * too. ScriptedManager lets each test choose the pointer and status the manager returns, so the
 * counting rules are checked without real allocation.
 */
#include "app/MemCheck.h"

#include <gtest/gtest.h>

#include <map>

namespace pdfparavel {
namespace {

// A memory manager whose answers the test chooses.
struct ScriptedManager {
    // GetMem and ReallocMem both hand back NextBlock, so the test sets it before each call.
    static inline void* NextBlock = nullptr;
    static inline int Released = 0;
    static void* GetMem(size_t) { return NextBlock; }
    static int FreeMem(void*)
    {
        ++Released;
        // The fixed status lets the test see that CountingFreeMem passes the manager's value
        // through unchanged.
        return 7;
    }
    static void* ReallocMem(void*, size_t) { return NextBlock; }
    static TMemoryManager Manager() { return {GetMem, FreeMem, ReallocMem}; }
};

TEST(MemCheckRules, CountsAcquiredBlocksOnly)
{
    TMemCheck check(ScriptedManager::Manager());
    int a = 0;
    int b = 0;
    ScriptedManager::NextBlock = &a;
    EXPECT_EQ(check.CountingGetMem(8), &a);
    EXPECT_EQ(check.BlockCount(), 1);
    ScriptedManager::NextBlock = nullptr;
    // A null result from the manager is not counted.
    EXPECT_EQ(check.CountingGetMem(8), nullptr) << "a failed acquisition";
    EXPECT_EQ(check.BlockCount(), 1);

    struct Row {
        std::string_view Name;
        void* From;
        void* To;
        int Delta;
    };
    // Realloc changes the count only when nullness changes. Non-null to null counts -1, null to
    // non-null counts +1, and a move or a same-address result counts nothing.
    const Row rows[] = {
        {"same address", &a, &a, 0},           {"moved", &a, &b, 0},
        {"to none", &a, nullptr, -1},          {"from none", nullptr, &b, 1},
        {"none to none", nullptr, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const int32_t before = check.BlockCount();
        ScriptedManager::NextBlock = row.To;
        EXPECT_EQ(check.CountingReallocMem(row.From, 16), row.To);
        EXPECT_EQ(check.BlockCount(), before + row.Delta);
    }

    const int32_t before = check.BlockCount();
    EXPECT_EQ(check.CountingFreeMem(&b), 7) << "the manager's status comes back";
    // Freeing null still reaches the manager and returns its status, but the count drops only
    // once, for &b.
    EXPECT_EQ(check.CountingFreeMem(nullptr), 7);
    EXPECT_EQ(check.BlockCount(), before - 1);
}

TEST(MemCheckRules, ReportsOnlyPositiveCounts)
{
    TMemCheck check(ScriptedManager::Manager());
    EXPECT_EQ(check.LeakReport(), std::nullopt);
    int block = 0;
    // The count can go negative, and a negative count, like zero, gives no report.
    check.CountingFreeMem(&block);  // acquired before the counter started
    EXPECT_EQ(check.BlockCount(), -1);
    EXPECT_EQ(check.LeakReport(), std::nullopt);
    ScriptedManager::NextBlock = &block;
    check.CountingGetMem(1);
    check.CountingGetMem(1);
    // After -1 and two gets the count is 1, the first positive value, so a report appears.
    EXPECT_EQ(check.LeakReport(), "1 回メモリーを解放し忘れています");
}

TEST(MemCheckRules, CountToTextIsPlainDecimal)
{
    const std::map<int32_t, std::string> cases = {
        {0, ""}, {3, "3"}, {10, "10"}, {-45, "-45"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(CountToText(count), text) << count;
    EXPECT_EQ(LeakText(3), "3 回メモリーを解放し忘れています");
}

}  // namespace
}  // namespace pdfparavel
