// Progress arithmetic, pointer lists and the behaviour of list insertions
// when memory runs out.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "frame/allocator.h"
#include "frame/image_library.h"
#include "frame/kernel_table.h"
#include "frame/pointer_list.h"
#include "frame/progress_meter.h"
#include "model/image.h"

using namespace tvx;

namespace {

// Collects the phase and value of the reports made through Record. A test passes its address as
// the meter's user pointer, so it must outlive the meter.
struct Calls {
    std::vector<std::pair<std::int32_t, std::uint32_t>> seen;
    // Number of calls that are accepted before a refusal. With 2, the third call gets a 0;
    // SIZE_MAX means that no call is refused.
    std::size_t cancelAt = SIZE_MAX;
};

// Host progress function for the tests. It stores the call first and decides afterwards, so a
// refused call is also found in the record.
std::int32_t TVX_STDCALL Record(std::int32_t phase, std::uint32_t value, void* user) {
    auto* calls = static_cast<Calls*>(user);
    calls->seen.emplace_back(phase, value);
    return calls->seen.size() > calls->cancelAt ? 0 : 1;
}

// A kernel that reports one step per row.
std::int32_t RunRows(std::uint32_t rows, ProgressMeter& meter) {
    // Phase 1 opens the stage and carries its number of steps, against which the later phase 2
    // values are measured. A 0 at any point ends the kernel at once.
    if (!StageCallback(1, rows, &meter)) return 0;
    // Counting starts at 1, so the last row reports exactly the announced total and reaches the
    // end of the stage before phase 3 does.
    for (std::uint32_t r = 1; r <= rows; ++r)
        if (!StageCallback(2, r, &meter)) return 0;
    return StageCallback(3, rows, &meter);
}

// Null weights make the three stages equal. The scale of 1000000000 is divided as integers, which
// gives 333333333 for a stage and therefore a total of 999999999.
TEST(ProgressMeter, ThreePagesOfRows) {
    Calls calls;
    ProgressMeter meter(&Record, &calls);
    const std::uint32_t h = 7;
    ASSERT_EQ(1, meter.Start(nullptr, 3));
    for (std::uint32_t k = 0; k < 3; ++k) {
        RunRows(h, meter);
        meter.Advance(k + 1);
    }
    meter.Finish(true);

    // The host hears the rounded-down total at the start, not 1000000000, so that the last stage
    // can end exactly on it.
    std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {{1, 999999999u}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        // A kernel's phase 1 does not reach the host as a new start. It arrives as phase 2 with
        // the position already reached.
        expected.push_back({2, 0});
        for (std::uint32_t r = 1; r <= h; ++r)
            expected.push_back({2, 333333333u * k + static_cast<std::uint32_t>(r * 333333333ull / h)});
        // The end of a stage appears twice: the last row already gives it, and the kernel's phase
        // 3 repeats it as a phase 2. Advance then adds nothing.
        expected.push_back({2, 333333333u * (k + 1)});
    }
    expected.push_back({3, 999999999u});
    EXPECT_EQ(expected, calls.seen);
    // Finish has to clear this, because the destructor finishes a meter that is still active.
    EXPECT_EQ(0, meter.active);
}

// Weights 1 and 3 add up to 4, so a unit is 250000000. The first stage runs from 0 to 250000000
// and the second from there to 1000000000.
TEST(ProgressMeter, WeightedStages) {
    Calls calls;
    ProgressMeter meter(&Record, &calls);
    static const std::uint32_t weights[] = {1, 3};
    meter.Start(weights, 2);
    RunRows(1, meter);
    // The count is taken after the kernel's own end report, so that a further call made by Advance
    // would show up as a difference.
    std::size_t before = calls.seen.size();
    meter.Advance(1);
    EXPECT_EQ(before, calls.seen.size()) << "no call when the stage already reported its end";
    RunRows(2, meter);
    meter.Advance(2);
    meter.Finish(true);
    // In the second stage, row 1 of 2 stands at 250000000 + 750000000 / 2 = 625000000.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {
        {1, 1000000000u}, {2, 0}, {2, 250000000u}, {2, 250000000u},
        {2, 0}, {2, 625000000u}, {2, 1000000000u}, {2, 1000000000u}, {3, 1000000000u},
    };
    EXPECT_EQ(expected, calls.seen);
}

// No kernel runs here, as happens with a stage that has no work to do. Advance must then report
// the end of the stage itself, or the host would see no movement.
TEST(ProgressMeter, AdvanceCoversStagesThatReportedNothing) {
    Calls calls;
    ProgressMeter meter(&Record, &calls);
    static const std::uint32_t weights[] = {1, 3};
    meter.Start(weights, 2);
    meter.Advance(1);
    EXPECT_EQ((std::pair<std::int32_t, std::uint32_t>{2, 250000000u}), calls.seen.back());
    meter.Advance(2);
    EXPECT_EQ((std::pair<std::int32_t, std::uint32_t>{2, 1000000000u}), calls.seen.back());
}

TEST(ProgressMeter, RefusalIsFinalAndNoStagesDivideNothing) {
    Calls calls;
    // The start and the opening of the stage are accepted; the third call, for row 1 of 10, is
    // refused. RunRows must stop there, leaving three records.
    calls.cancelAt = 2;
    ProgressMeter meter(&Record, &calls);
    meter.Start(nullptr, 1);
    EXPECT_EQ(0, RunRows(10, meter));
    EXPECT_EQ(3u, calls.seen.size());
    EXPECT_EQ(0, StageCallback(2, 5, &meter)) << "after a 0 the host is not asked again";
    EXPECT_EQ(3u, calls.seen.size());
    EXPECT_EQ(0, StageCallback(9, 0, &meter));

    Calls empty;
    ProgressMeter none(&Record, &empty);
    // With no stages there is no weight to divide by. The start is still reported, with a total of
    // 0, and a later stage report returns 1 without reaching the host.
    none.Start(nullptr, 0);
    EXPECT_EQ((std::pair<std::int32_t, std::uint32_t>{1, 0u}), empty.seen[0]);
    EXPECT_EQ(1, StageCallback(1, 4, &none)) << "nothing is reported with no stages";
    EXPECT_EQ(1u, empty.seen.size());
}

// StageCallback has the signature of a host function, so a meter can be the host of another one.
// The nested meter's whole range is squeezed into one outer stage of 500000000.
TEST(ProgressMeter, NestedMeterReportsAsOneStage) {
    Calls calls;
    ProgressMeter outer(&Record, &calls);
    outer.Start(nullptr, 2);
    {
        ProgressMeter nested(&StageCallback, &outer);
        nested.Start(nullptr, 2);
        RunRows(1, nested);
        nested.Advance(1);
        RunRows(1, nested);
        // The nested phase 3 closes the current outer stage; the real host sees it as phase 2 with
        // 500000000 and not as the end of the whole operation.
        nested.Finish(true);
    }
    EXPECT_EQ((std::pair<std::int32_t, std::uint32_t>{2, 500000000u}), calls.seen.back());
    {
        ProgressMeter failing(&StageCallback, &outer);
        failing.Start(nullptr, 1);
        failing.Finish(false);
    }
    EXPECT_EQ(0, StageCallback(2, 1, &outer)) << "a failed nested operation cancels the outer one";
}

TEST(ProgressMeter, DestroyingAnActiveMeterFinishesIt) {
    // Declared outside the inner block because the meter's destructor still writes to it through
    // Record.
    Calls calls;
    {
        ProgressMeter meter(&Record, &calls);
        meter.Start(nullptr, 1);
    }
    EXPECT_EQ(3, calls.seen.back().first);
}

TEST(PointerList, GrowsInStepsOfFourAndKeepsOrder) {
    PointerList list;
    int items[9];
    // The positions are 0, 0, 1, 1, 2, 2, 3, 3, 4, so later items push earlier ones towards the
    // end. Nine items need three steps of four, hence a capacity of 12.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(kOk, list.Insert(i / 2, &items[i]));
    EXPECT_EQ(9, list.Count());
    EXPECT_EQ(12, list.Capacity());
    // Inserting at i / 2 each time gives this order of items.
    const int order[] = {1, 3, 5, 7, 8, 6, 4, 2, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(&items[order[i]], list.At(i)) << i;
    // Removing shifts the rest down. After item 1 leaves the front, eight items remain and
    // position 7 is the last one, item 0.
    list.RemoveAt(0);
    list.RemoveAt(7);
    EXPECT_EQ(7, list.Count());
    EXPECT_EQ(&items[3], list.At(0));
    EXPECT_EQ(&items[2], list.At(6));
    EXPECT_EQ(-1, list.IndexOf(&items[1]));
    // With seven items, position 7 is the end and the last place an insertion may go; 8 would
    // leave a gap.
    EXPECT_EQ(InvalidArgument, list.Insert(8, &items[0]));
}

TEST(PointerList, FailedGrowthChangesNothing) {
    PointerList list;
    int items[5];
    // Four items use up the first block exactly, so the next Append has to allocate.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(kOk, list.Append(&items[i]));
    // An argument of 0 makes the very next allocation fail, and -1 lifts the limit again. Lifting
    // it before the checks keeps the failure confined to the one call under test.
    MemFailAfter(0);
    ResultCode result = list.Append(&items[4]);
    MemFailAfter(-1);
    EXPECT_EQ(OutOfMemory, result);
    EXPECT_EQ(4, list.Count());
    EXPECT_EQ(&items[3], list.At(3));
}

TEST(ImageLibrary, InsertingIntoAFullPageListWithoutMemoryDestroysTheNewPage) {
    ImageLibrary& library = Library();
    ImageHandle handle = library.CreateEmptyImage();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(kOk, library.InsertNewPage(handle, -1, 1, 8, 8, TableColour(0)));
    // A 1-bit page costs three blocks (record, field array, pixels); the
    // fourth allocation is the list's growth.
    MemFailAfter(3);
    // The new page is built completely before the list finds that it cannot grow, so at that
    // moment the page belongs to no list and the call has to destroy it.
    ResultCode result = library.InsertNewPage(handle, 0, 1, 8, 8, TableColour(0));
    MemFailAfter(-1);
    EXPECT_EQ(OutOfMemory, result);
    EXPECT_EQ(4, library.GetPagesCount(handle));
    // The leak checker at exit confirms the refused page was destroyed.
    EXPECT_EQ(kOk, library.RemoveImage(handle));
}

TEST(ImageLibrary, ImageListFullWithoutMemory) {
    ImageLibrary& library = Library();
    // Library() is shared between tests, so the images needed to fill the list depend on what it
    // already holds. The handles are kept to remove just these images afterwards.
    std::vector<ImageHandle> handles;
    while (library.images.Count() != library.images.Capacity()) handles.push_back(library.CreateEmptyImage());
    MemFailAfter(1);  // the new image succeeds, the image list's growth fails
    // A handle and an error code come back through the same return value, which is why the result
    // can be compared with OutOfMemory here and tested with IsFailure elsewhere.
    ResultCode result = library.CreateEmptyImage();
    MemFailAfter(-1);
    EXPECT_EQ(OutOfMemory, result);
    for (ImageHandle h : handles) library.RemoveImage(h);
}

TEST(ImageLibrary, CloneCopiesPixels) {
    ImageLibrary& library = Library();
    ImageHandle handle = library.CreateEmptyImage();
    ASSERT_EQ(kOk, library.InsertNewPage(handle, -1, 24, 5, 5, TableColour(0x112233)));
    ImageHandle clone = library.CloneImage(handle);
    ASSERT_FALSE(IsFailure(clone));
    Page* original = HandleToImage(handle)->PageAt(0);
    Page* copy = HandleToImage(clone)->PageAt(0);
    // Two different buffers are required first; if both pages shared one, the byte comparison
    // below would succeed without proving a copy.
    ASSERT_NE(original->bits, copy->bits);
    EXPECT_EQ(0, std::memcmp(original->bits, copy->bits, static_cast<std::size_t>(original->imageSize)));
    EXPECT_EQ(0x33, copy->bits[0]) << "blue first: the export swapped the colour before the kernel";
    library.RemoveImage(handle);
    library.RemoveImage(clone);
}

// An indexed page gets its colour through the table: one used entry, and pixels that all hold
// index 0. A direct-colour page has the colour written into each pixel.
TEST(ImageLibrary, NewIndexedPagesHoldOneColour) {
    ImageLibrary& library = Library();
    ImageHandle handle = library.CreateEmptyImage();
    ASSERT_EQ(kOk, library.InsertNewPage(handle, -1, 8, 5, 3, TableColour(0x00A1B2C3)));
    ASSERT_EQ(kOk, library.InsertNewPage(handle, -1, 1, 70, 3, TableColour(0x00A1B2C3)));
    // A bit count of 9 is neither 1 nor 8, and the page comes out as Rgb24.
    ASSERT_EQ(kOk, library.InsertNewPage(handle, -1, 9, 3, 2, TableColour(0x00A1B2C3)));
    Image* image = HandleToImage(handle);
    for (int i = 0; i < 2; ++i) {
        Page* page = image->PageAt(i);
        EXPECT_EQ(i == 0 ? kPalette8 : kMono1, page->format);
        EXPECT_EQ(i == 0 ? 8 : 1, page->header.bitCount);
        EXPECT_EQ(1u, page->header.clrUsed);
        EXPECT_EQ(0xC3, page->colours[0].blue);
        EXPECT_EQ(0xA1, page->colours[0].red);
        // The loop runs over imageSize and not over the width, so the fill bytes at the row ends
        // are covered too.
        for (std::int32_t b = 0; b < page->imageSize; ++b) ASSERT_EQ(0, page->bits[b]);
    }
    Page* rgb = image->PageAt(2);
    EXPECT_EQ(kRgb24, rgb->format);
    for (std::int32_t y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(0xC3, rgb->Row(y)[3 * x]);
            EXPECT_EQ(0xB2, rgb->Row(y)[3 * x + 1]);
            EXPECT_EQ(0xA1, rgb->Row(y)[3 * x + 2]);
        }
        // Three pixels of three bytes occupy bytes 0 to 8, so byte 9 is the first fill byte of the
        // row.
        EXPECT_EQ(0, rgb->Row(y)[9]) << "row padding stays zero";
    }
    library.RemoveImage(handle);
}

using TestTable = KernelTable<ResultCode(Page&, int), 3>;
// Hands its argument back, so the 5 in the test proves that this entry was the one called.
ResultCode Works(Page&, int value) { return value; }

TEST(KernelTable, EntriesStartUnsupported) {
    TestTable table;
    // Reset has to come before the assignment, since it puts the unsupported kernel into the
    // entries. Calling an entry that was not set then gives an error code instead of jumping
    // through a null pointer.
    table.Reset();
    table.entries[1] = &Works;
    Page page;
    EXPECT_EQ(PixelFormatUnsupported, table[0](page, 5));
    EXPECT_EQ(5, table[1](page, 5));
    EXPECT_FALSE(table.Supports(2));
}

}  // namespace
