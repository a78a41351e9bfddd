/*
 * Runs TPDFObjMemManager through its constructor and Grow, with Count set by hand before each
 * Grow. A zero size throws EInvalidOperation and a negative one throws EOutOfMemory. Grow adds
 * room only once Count reaches Capacity, keeps the values already stored, and throws EOutOfMemory
 * for a Count it cannot reach.
 */
#include "platform/Errors.h"
#include "writer/PDFParavel.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

TEST(ObjMemManagerTest, ZeroSizesAreRefused)
{
    for (const auto& [capacity, growBy] : {std::pair{0, 1000}, std::pair{5, 0}}) {
        SCOPED_TRACE(std::to_string(capacity) + "/" + std::to_string(growBy));
        try {
            TPDFObjMemManager manager(capacity, growBy);
            FAIL() << "no error";
        } catch (const EInvalidOperation& error) {
            EXPECT_STREQ(error.what(), "初期サイズは0にはできません。");
        }
    }
}

TEST(ObjMemManagerTest, NegativeSizesAreAnAllocationNoneCanMeet)
{
    EXPECT_THROW(TPDFObjMemManager(-1, 1000), EOutOfMemory);
    EXPECT_THROW(TPDFObjMemManager(3, -5), EOutOfMemory);
}

TEST(ObjMemManagerTest, GrowsOnceWhenCountReachesCapacityAndKeepsSlots)
{
    TPDFObjMemManager manager(3, 1000);
    manager.Count = 2;
    // Count 2 is still below Capacity 3, so nothing grows.
    manager.Grow();
    EXPECT_EQ(manager.Capacity(), 3);
    manager.Items()[2] = int64_t{5} << 33;  // offsets beyond 4 GB fit
    manager.Count = 3;
    manager.Grow();
    // 3 + 1000: one step of growBy.
    EXPECT_EQ(manager.Capacity(), 1003);
    manager.Items()[3] = 7;
    EXPECT_EQ(manager.Items()[2], int64_t{5} << 33);
    EXPECT_EQ(manager.Items()[3], 7);
}

TEST(ObjMemManagerTest, GrowMakesSlotCountExistEvenFarBeyondOneStep)
{
    TPDFObjMemManager manager(2, 3);
    manager.Count = 10;
    manager.Grow();
    EXPECT_GT(manager.Capacity(), 10);
    // Starting at 2 with steps of 3 gives 2, 5, 8, 11, so the first capacity above 10 is 11. The
    // test only requires some such multiple.
    EXPECT_EQ((manager.Capacity() - 2) % 3, 0);
}

TEST(ObjMemManagerTest, GrowBeyondThe32BitRangeIsOutOfMemory)
{
    TPDFObjMemManager manager(1, 1);
    // The test relies on a negative Count to pass the range.
    manager.Count = -1;
    EXPECT_THROW(manager.Grow(), EOutOfMemory);
}

}  // namespace
}  // namespace pdfparavel
