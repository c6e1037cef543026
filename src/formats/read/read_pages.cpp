/*
 * Turns a detected file into pages of an image, either decoded now or only described for later.
 * Each page starts as a plug-in description, from which an empty page is built; the eager paths
 * then allocate pixels, let the plug-in decode into them and apply its fixing flags. ReadPagesNow
 * picks between decoding page by page and decoding all in one call, while DescribePendingPages
 * stops before the pixels. Descriptions run under a quiet meter and decoding under the image's
 * own, so the meter lent to the plug-in is switched between the two.
 */
#include "formats/read/read_pages.h"

#include <cstdint>

#include "formats/read/decoded_page.h"
#include "formats/plugins/format_plugin.h"
#include "frame/allocator.h"
#include "frame/progress_meter.h"
#include "model/image.h"

namespace tvx {

namespace {

// Works on a copy, so the source's own record keeps its meter whichever one is lent.
StreamFunctions WithMeter(const StreamFunctions& functions, ProgressMeter* meter) {
    StreamFunctions lent = functions;
    lent.meter = meter;
    return lent;
}

// A negative count becomes 0 and the page loops do not run; a plain cast would turn -1 into
// 4294967295 pages.
std::uint32_t PageCountOf(const ReadSource& source) {
    return source.detected.pageCount > 0 ? static_cast<std::uint32_t>(source.detected.pageCount) : 0u;
}

// Describes file page i with the quiet meter lent to the plug-in; the
// plug-in's result.
std::int32_t DescribePage(ReadSource& source, std::int32_t i, ProgressMeter& quiet, PageInfo* info) {
    FormatPlugin& plugin = *source.detected.plugin;
    const StreamFunctions lent = WithMeter(source.functions, &quiet);
    // Set again for each description because ReadPagesOneByOne lends the image's meter to the same
    // instance for decoding in between.
    plugin.SetFunctions(source.detected.instance, &lent);
    *info = PageInfo{};
    return plugin.GetPageInfo(source.detected.instance, i, info);
}

// An eager read that ends without a page, where the plug-in refused the data
// of a page it described (a header it will not decode, a page far larger
// than the file could fill), fails: the host is told the file is bad rather
// than handed an empty image.
ResultCode RefusedWhenEmpty(ResultCode result, bool refused, const Image& image) {
    // Only a kOk result is replaced, so an earlier, more exact failure survives, and one page in
    // the image is enough to keep the success.
    return result == kOk && refused && image.PageCount() == 0 ? FileError : result;
}

// The per-page arrays handed to fmt_DecodeAllPages, freed with the object.
struct AllPagesArrays {
    explicit AllPagesArrays(std::uint32_t count) {
        // A count whose arrays cannot be addressed gets none (a size that
        // wrapped would give arrays far shorter than the count).
        const std::size_t n = count;
        // With 4-byte pointers, a count of 0x40000000 would wrap to a size of 0; it exceeds the
        // limit of 0x3FFFFFFF and leaves all members null.
        if (n > SIZE_MAX / sizeof(void*)) return;
        bits = static_cast<void**>(MemAlloc(n * sizeof(void*)));
        colours = static_cast<void**>(MemAlloc(n * sizeof(void*)));
        colourCounts = static_cast<std::uint32_t**>(MemAlloc(n * sizeof(std::uint32_t*)));
        fields = static_cast<TVX_FieldList**>(MemAlloc(n * sizeof(TVX_FieldList*)));
        flags = static_cast<std::uint32_t*>(MemAlloc(n * sizeof(std::uint32_t)));
    }
    ~AllPagesArrays() {
        MemFree(bits);
        MemFree(colours);
        MemFree(colourCounts);
        MemFree(fields);
        MemFree(flags);
    }
    AllPagesArrays(const AllPagesArrays&) = delete;
    AllPagesArrays& operator=(const AllPagesArrays&) = delete;
    // Must be tested before the arrays are used: a member is null after a failed allocation as
    // well as after the early return in the constructor.
    bool Complete() const { return bits && colours && colourCounts && fields && flags; }

    void** bits = nullptr;
    void** colours = nullptr;
    std::uint32_t** colourCounts = nullptr;
    TVX_FieldList** fields = nullptr;
    std::uint32_t* flags = nullptr;
};

}  // namespace

// Describes, allocates, decodes and fixes one page before going on to the next. A page that cannot
// be described, allocated or decoded is left out and the loop goes on; failing to get a page
// object or to append it ends the loop with OutOfMemory.
ResultCode ReadPagesOneByOne(ReadSource& source, Image& image, ProgressMeter& quiet) {
    FormatPlugin& plugin = *source.detected.plugin;
    const std::uint32_t pageCount = PageCountOf(source);
    // A 0 from the meter stops the read before the plug-in is asked for a page.
    if (image.meter.Start(nullptr, pageCount) == 0) {
        image.meter.Finish(false);
        return Cancelled;
    }
    ResultCode result = kOk;
    bool refused = false;
    for (std::uint32_t i = 0; i < pageCount; ++i) {
        const auto fileIndex = static_cast<std::int32_t>(i);
        quiet.Start(nullptr, 1);
        PageInfo info;
        const std::int32_t described = DescribePage(source, fileIndex, quiet, &info);
        refused = refused || described == FmtBadData;
        if (!IsPluginFailure(described)) {
            ResultCode failure = kOk;
            Page* page = NewPageFromInfo(info, &failure);
            if (failure == OutOfMemory) {
                result = OutOfMemory;
                break;
            }
            if (failure != kOk) {
                // The loop goes on, but the failure is kept, so later good pages do not turn the
                // result back into kOk.
                result = Failed;
            } else if (AllocatePixels(*page) != kOk) {
                delete page;
            } else {
                const StreamFunctions lent = WithMeter(source.functions, &image.meter);
                plugin.SetFunctions(source.detected.instance, &lent);
                std::uint32_t flags = 0;
                const std::int32_t decoded = plugin.DecodePage(source.detected.instance, fileIndex, page->bits,
                                                               page->colours, &page->header.clrUsed,
                                                               reinterpret_cast<TVX_FieldList*>(&page->fields),
                                                               &flags);
                if (IsPluginFailure(decoded)) {
                    delete page;
                } else {
                    FixDecodedPage(*page, flags);
                    // Once appended the page belongs to the image; until then each failing branch
                    // has to delete it.
                    if (image.pages.Append(page) != kOk) {
                        delete page;
                        result = OutOfMemory;
                        break;
                    }
                }
            }
        }
        // Counts pages finished, so the first of three reports 1. A 0 ends the loop without
        // changing the result, and the pages read so far stay in the image.
        if (image.meter.Advance(i + 1) == 0) break;
    }
    image.meter.Finish(true);
    return RefusedWhenEmpty(result, refused, image);
}

// Builds every page with its pixels first, then hands the plug-in parallel arrays of their
// addresses for a single decoding call. The pages must stay in place until that call returns,
// since the arrays point into them.
ResultCode ReadAllPagesAtOnce(ReadSource& source, Image& image, ProgressMeter& quiet) {
    FormatPlugin& plugin = *source.detected.plugin;
    const std::uint32_t pageCount = PageCountOf(source);
    AllPagesArrays arrays(pageCount);
    if (!arrays.Complete()) return OutOfMemory;

    const bool uniform = (plugin.Format(source.detected.formatIndex).flags & kUniformPages) != 0;
    ResultCode result = kOk;
    PageInfo shared{};
    quiet.Start(nullptr, uniform ? 1u : pageCount);
    // For uniform pages, the description of page 0 serves for all; if it fails, FileError keeps
    // the loop below from running.
    if (uniform && IsPluginFailure(DescribePage(source, 0, quiet, &shared))) result = FileError;

    // `built` never exceeds pageCount: one entry per page described, at most
    // one per file page.
    std::uint32_t built = 0;
    bool refused = false;
    for (std::uint32_t i = 0; i < pageCount && result != FileError; ++i) {
        PageInfo info = shared;
        if (!uniform) {
            const std::int32_t described = DescribePage(source, static_cast<std::int32_t>(i), quiet, &info);
            refused = refused || described == FmtBadData;
            if (IsPluginFailure(described)) continue;
        }
        ResultCode failure = kOk;
        Page* page = NewPageFromInfo(info, &failure);
        if (failure == OutOfMemory) {
            result = OutOfMemory;
            break;
        }
        if (failure != kOk) {
            // A shared description makes the format wrong for every page, so the read fails;
            // otherwise just this page is skipped.
            if (uniform) result = Failed;
            continue;
        }
        const ResultCode allocated = AllocatePixels(*page);
        if (allocated != kOk) {
            delete page;
            result = allocated;
            break;
        }
        if (image.pages.Append(page) != kOk) {
            delete page;
            result = OutOfMemory;
            break;
        }
        // Slots are filled by pages built, not by file page: if page 1 of 0 to 2 cannot be
        // described, pages 0 and 2 take slots 0 and 1.
        arrays.bits[built] = page->bits;
        arrays.colours[built] = page->colours;
        arrays.colourCounts[built] = &page->header.clrUsed;
        arrays.fields[built] = reinterpret_cast<TVX_FieldList*>(&page->fields);
        // Cleared so that a page whose flags the plug-in leaves alone is not flipped.
        arrays.flags[built] = 0;
        ++built;
    }
    quiet.Finish(true);
    result = RefusedWhenEmpty(result, refused, image);
    // Leaves before decoding; pages already appended stay with the image, which the caller
    // destroys on failure.
    if (result != kOk) return result;

    const StreamFunctions lent = WithMeter(source.functions, &image.meter);
    plugin.SetFunctions(source.detected.instance, &lent);
    image.meter.Start(nullptr, 1);
    const std::int32_t decoded =
        plugin.DecodeAllPages(source.detected.instance, static_cast<std::int32_t>(built), arrays.bits,
                              arrays.colours, arrays.colourCounts, arrays.fields, arrays.flags);
    if (IsPluginFailure(decoded)) {
        result = FileError;
    } else {
        // The pages built are the image's pages, in the same order.
        for (std::uint32_t k = 0; k < built; ++k)
            FixDecodedPage(*image.PageAt(static_cast<std::int32_t>(k)), arrays.flags[k]);
    }
    image.meter.Finish(true);
    return result;
}

ResultCode ReadPagesNow(ReadSource& source, Image& image, ProgressMeter& quiet) {
    const FormatInfo& format = source.detected.plugin->Format(source.detected.formatIndex);
    if (format.flags & kDecodesAllPages) return ReadAllPagesAtOnce(source, image, quiet);
    return ReadPagesOneByOne(source, image, quiet);
}

// Appends pages without pixels, which DecodePendingPage allocates on first use. Pages that cannot
// be described or have an unsupported format are skipped without failing the call.
ResultCode DescribePendingPages(ReadSource& source, Image& image, ProgressMeter& quiet) {
    const std::uint32_t pageCount = PageCountOf(source);
    quiet.Start(nullptr, pageCount);
    ResultCode result = kOk;
    for (std::uint32_t i = 0; i < pageCount; ++i) {
        PageInfo info;
        if (IsPluginFailure(DescribePage(source, static_cast<std::int32_t>(i), quiet, &info))) continue;
        ResultCode failure = kOk;
        Page* page = NewPageFromInfo(info, &failure);
        if (failure == OutOfMemory) {
            result = OutOfMemory;
            break;
        }
        if (failure != kOk) continue;
        // Keeps the file's own page number, which can differ from the image index: if file page 1
        // is skipped, image page 1 carries 2.
        page->sourceIndex = static_cast<std::int32_t>(i);
        if (image.pages.Append(page) != kOk) {
            delete page;
            result = OutOfMemory;
            break;
        }
    }
    quiet.Finish(true);
    return result;
}

}  // namespace tvx
