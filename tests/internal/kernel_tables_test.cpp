// Every kernel table as the library fills it: which entries hold a kernel,
// and that each table's index function maps the table's keys onto its
// entries one to one. A new table is one more row in Tables().
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "colour/convert/convert_kernels.h"
#include "colour/edit/colour_edit_kernels.h"
#include "colour/edit/set_pixel_kernels.h"
#include "colour/query/colour_count_kernels.h"
#include "compose/fill/fill_kernels.h"
#include "filters/neighbourhood/mosaic_kernels.h"
#include "filters/tone/tone_kernels.h"
#include "geometry/geometry_kernels.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/scale/scale_kernels.h"

namespace {

using namespace tvx;

// The pixel formats each table below is keyed by. A format missing here leaves its entries without
// a key, and the size comparison in the first test then fails.
constexpr std::int32_t kFormats[] = {kMono1, kGray8, kPalette8, kRgb24};

// One table with its kernel type erased, so that tables of different function signatures can sit
// in one vector and run through the same loops.
struct TableRow {
    std::string name;
    std::size_t size;
    // Asks the table itself at the time of the call, so a row holds no copy of the entries.
    std::function<bool(std::size_t)> supports;
    // The entry of every key of the table, as its index function gives it.
    std::vector<std::size_t> keyEntries;
    // One character per entry: 'x' holds a kernel, '.' UnsupportedKernel.
    std::string expected;
};

// The lambda keeps a reference to the table, not a copy, so the table must outlive the row.
// Passing a temporary would leave the reference dangling once Row returns.
template <typename Table>
TableRow Row(const char* name, const Table& table, std::vector<std::size_t> keyEntries, const char* expected) {
    return TableRow{name, Table::size(), [&table](std::size_t i) { return table.Supports(i); }, std::move(keyEntries),
                    expected};
}

// The entries of the keys (format) of a table indexed by pixel format.
template <typename Index>
std::vector<std::size_t> ByFormat(Index index) {
    std::vector<std::size_t> entries;
    for (std::int32_t format : kFormats) entries.push_back(index(format));
    return entries;
}

// The entries of the keys (format, mode) for modes 0 to modes - 1.
template <typename Index>
std::vector<std::size_t> ByFormatAndMode(std::int32_t modes, Index index) {
    // The second key runs over plain numbers. For conversions it is the target format, walked as 0
    // to 3; with 3 turns the quarter-turn table gets 4 x 3 = 12 keys.
    std::vector<std::size_t> entries;
    for (std::int32_t format : kFormats)
        for (std::int32_t mode = 0; mode < modes; ++mode) entries.push_back(index(format, mode));
    return entries;
}

// Rows are built afresh on each call. The mode count given to ByFormatAndMode must match the
// table's second key: too few leaves entries unreached, too many gives an entry out of range or
// one with two keys. The pattern strings written one per line join into one string, so four times
// "xxx" describes 12 entries. Patterns are read by entry number, not in the order of kFormats.
std::vector<TableRow> Tables() {
    return {
        Row("conversion (source, target)", ConversionKernels, ByFormatAndMode(4, ConversionIndex),
            "xxxx"
            "xxxx"
            "xxxx"
            "xxxx"),
        Row("quarter turn (format, turn)", QuarterTurnKernels, ByFormatAndMode(3, QuarterTurnIndex),
            "xxx"
            "xxx"
            "xxx"
            "xxx"),
        Row("half turn (format)", HalfTurnKernels, ByFormat(HalfTurnIndex), "xxxx"),
        Row("flip (format, kind)", FlipKernels, ByFormatAndMode(2, FlipIndex),
            "xx"
            "xx"
            "xx"
            "xx"),
        Row("crop (format)", CropKernels, ByFormat(CropIndex), "xxxx"),
        Row("fill (format)", FillKernels, ByFormat(FillIndex), "xxxx"),
        Row("set pixel (format)", SetPixelKernels, ByFormat(SetPixelIndex), "xxxx"),
        Row("split colour channels (format)", SplitKernels, ByFormat(SplitIndex), "xxxx"),
        Row("colour count (format)", ColourCountKernels, ByFormat(ColourCountIndex), "xxxx"),
        Row("mosaic sampling (format)", MosaicSampleKernels, ByFormat(MosaicSampleIndex), "xxxx"),
        Row("mosaic averaging (format)", MosaicAverageKernels, ByFormat(MosaicAverageIndex), "xxxx"),
        Row("vertical shear (format, mode)", VerticalShearKernels, ByFormatAndMode(2, ShearIndex), "xxxxxxxx"),
        Row("horizontal shear (format, mode)", HorizontalShearKernels, ByFormatAndMode(2, ShearIndex), "xxxxxxxx"),
        Row("rotation (format, mode)", RotateKernels, ByFormatAndMode(2, RotateIndex), "xxxxxxxx"),
        Row("scaling (format, method)", ScaleKernels, ByFormatAndMode(2, ScaleIndex), "xxxxxxxx"),
        // Gray8 pages are relabelled Palette8 before the tone kernels.
        Row("tone tables (format)", ToneKernels, ByFormat(ToneIndex), "x.xx"),
        Row("channel ranges (format)", ChannelRangeKernels, ByFormat(ChannelRangeIndex), "x.xx"),
    };
}

// In range, no entry twice and as many entries as the table has: together these prove the mapping
// one to one. If two of the 12 quarter-turn keys both gave entry 5, the second insert would report
// it and only 11 entries would be seen.
TEST(KernelTables, EachIndexFunctionMapsItsKeysOntoEveryEntryOnce) {
    for (const TableRow& table : Tables()) {
        SCOPED_TRACE(table.name);
        std::set<std::size_t> seen;
        for (std::size_t entry : table.keyEntries) {
            EXPECT_LT(entry, table.size);
            // The insert does the collecting as well as the check, so it has to stay even if the
            // expectation is reworded.
            EXPECT_TRUE(seen.insert(entry).second) << "entry " << entry << " has two keys";
        }
        EXPECT_EQ(table.size, seen.size()) << "entries that no key reaches";
    }
}

TEST(KernelTables, EveryEntryIsSupportedAsStated) {
    for (const TableRow& table : Tables()) {
        // A pattern of the wrong length means the row itself is wrong, so the test stops here
        // instead of comparing strings that cannot match.
        ASSERT_EQ(table.size, table.expected.size()) << table.name << ": one character per entry";
        std::string actual;
        // The whole pattern is built before comparing, so one failure shows every entry of the
        // table at once: "xxxx" against "x.xx" points to entry 1.
        for (std::size_t i = 0; i < table.size; ++i) actual += table.supports(i) ? 'x' : '.';
        EXPECT_EQ(table.expected, actual) << table.name;
    }
}

// The keys that name a kernel of their own reach it through the index
// functions, as the calls use them.
TEST(KernelTables, NamedKeysReachTheirKernels) {
    // The two tests above would still pass if two kernels had changed places, since both entries
    // stay filled and the index stays one to one. Comparing addresses pins a key to its kernel.
    // This first loop holds the kernels that are the same for all four formats.
    for (std::int32_t format : kFormats) {
        SCOPED_TRACE(format);
        EXPECT_EQ(&DuplicatePage, ConversionKernels[ConversionIndex(format, format)]);
        EXPECT_EQ(&HalfTurnCopy, QuarterTurnKernels[QuarterTurnIndex(format, kTurnHalf)]);
        EXPECT_EQ(&HalfTurnInPlace, HalfTurnKernels[HalfTurnIndex(format)]);
        EXPECT_EQ(&UpsideDown, FlipKernels[FlipIndex(format, kFlipUpsideDown)]);
    }
    EXPECT_EQ(&QuarterTurnClockwiseMono1, QuarterTurnKernels[QuarterTurnIndex(kMono1, kTurnClockwise)]);
    EXPECT_EQ(&QuarterTurnAnticlockwise24, QuarterTurnKernels[QuarterTurnIndex(kRgb24, kTurnAnticlockwise)]);
    // These two conversions run in opposite directions, so an index function that mixed up source
    // and target would find the other kernel and fail both lines.
    EXPECT_EQ(&ConvertPalette8ToGray8, ConversionKernels[ConversionIndex(kPalette8, kGray8)]);
    EXPECT_EQ(&ConvertGray8ToPalette8, ConversionKernels[ConversionIndex(kGray8, kPalette8)]);
    EXPECT_EQ(&Mirror24, FlipKernels[FlipIndex(kRgb24, kFlipMirror)]);
    EXPECT_EQ(&CropMono1, CropKernels[CropIndex(kMono1)]);
    EXPECT_EQ(&FillPalette8, FillKernels[FillIndex(kPalette8)]);
    EXPECT_EQ(&SetPixelGray8, SetPixelKernels[SetPixelIndex(kGray8)]);
    // Both 8-bit formats sample their bytes; the indexed formats average as
    // Rgb24.
    EXPECT_EQ(&MosaicSample8bit, MosaicSampleKernels[MosaicSampleIndex(kGray8)]);
    EXPECT_EQ(&MosaicSample8bit, MosaicSampleKernels[MosaicSampleIndex(kPalette8)]);
    EXPECT_EQ(&MosaicSampleMono1, MosaicSampleKernels[MosaicSampleIndex(kMono1)]);
    EXPECT_EQ(&MosaicAverageIndexed, MosaicAverageKernels[MosaicAverageIndex(kMono1)]);
    EXPECT_EQ(&MosaicAverageIndexed, MosaicAverageKernels[MosaicAverageIndex(kPalette8)]);
    EXPECT_EQ(&MosaicAverageGray8, MosaicAverageKernels[MosaicAverageIndex(kGray8)]);
    // Smooth shears and rotation use a single kernel whatever the format; the whole-pixel mode
    // below is where the format decides.
    for (std::int32_t format : kFormats) {
        EXPECT_EQ(&ShearVerticalSmooth, VerticalShearKernels[ShearIndex(format, kSmooth)]);
        EXPECT_EQ(&ShearHorizontalSmooth, HorizontalShearKernels[ShearIndex(format, kSmooth)]);
        EXPECT_EQ(&RotateSmooth, RotateKernels[RotateIndex(format, kSmooth)]);
    }
    EXPECT_EQ(&ShearVerticalMono1, VerticalShearKernels[ShearIndex(kMono1, kWholePixels)]);
    EXPECT_EQ(&ShearHorizontal8, HorizontalShearKernels[ShearIndex(kPalette8, kWholePixels)]);
    EXPECT_EQ(&ShearVerticalRgb24, VerticalShearKernels[ShearIndex(kRgb24, kWholePixels)]);
    // Whole-pixel rotation has a kernel of its own for Mono1, while Gray8 goes to the general one.
    EXPECT_EQ(&RotateWholePixelsMono1, RotateKernels[RotateIndex(kMono1, kWholePixels)]);
    EXPECT_EQ(&RotateWholePixels, RotateKernels[RotateIndex(kGray8, kWholePixels)]);
    // The indexed formats change their colour tables, Rgb24 its pixels.
    EXPECT_EQ(&ApplyTonesIndexed, ToneKernels[ToneIndex(kMono1)]);
    EXPECT_EQ(&ApplyTonesIndexed, ToneKernels[ToneIndex(kPalette8)]);
    EXPECT_EQ(&ApplyTonesRgb24, ToneKernels[ToneIndex(kRgb24)]);
    // Gray8 is not asked for here or in the tone table, because its entry in both holds no kernel,
    // as the "x.xx" rows state.
    EXPECT_EQ(&ScanRangesIndexed, ChannelRangeKernels[ChannelRangeIndex(kPalette8)]);
    EXPECT_EQ(&ScanRangesRgb24, ChannelRangeKernels[ChannelRangeIndex(kRgb24)]);
}

}  // namespace
