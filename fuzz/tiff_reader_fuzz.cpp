// The TIFF plug-in's reader and page editing on arbitrary files
// (plugin_reader_fuzz.h). The first pages that decode are written back in
// the plug-in's default compression for their format and must read back
// with the same colours (every default is lossless). Files of more than one
// page are also edited on a copy: deleting the first page and moving it to
// the end either fail cleanly or leave a file whose pages are those that
// remain, with the descriptions they had.
//
// fuzz-runs: 60000
// fuzz-replay: read
#include "plugin_reader_fuzz.h"
#include "tiff_plugin.h"

using namespace tvxfuzz;

namespace {

// Pages of one input looked at, against slow inputs of thousands of pages.
constexpr std::int32_t kPagesLookedAt = 3;
// Larger pages (a 1-bit page of 8 MB has 64 million pixels to compare)
// only slow the search down.
constexpr std::uint64_t kLargestPageBytes = 1u << 18;

const FmtTable& Tiff() {
    static const FmtTable table = [] {
        tvx_tiff::SetHostFunctions(&PluginHostFunctions());
        return FmtTable{&tvx_tiff::GetVersion,     &tvx_tiff::GetFormatsCount,  &tvx_tiff::GetFormatInfo,
                        &tvx_tiff::CreateInterface, &tvx_tiff::DestroyInterface, &tvx_tiff::SetFunctions,
                        &tvx_tiff::GetPagesCount,   &tvx_tiff::GetPageInfo,      &tvx_tiff::DecodePage,
                        &tvx_tiff::DecodeAllPages,  &tvx_tiff::VerifySaveFMT,    &tvx_tiff::EncodePage,
                        &tvx_tiff::InsertEncodePage, &tvx_tiff::DeletePage,      &tvx_tiff::MovePage};
    }();
    return table;
}

// The page descriptions of a file, the failures as zero sizes.
std::vector<TVX_PageInfo> Descriptions(const std::vector<std::uint8_t>& file, std::int32_t& pages) {
    ByteStream stream(file);
    stream.readOnly = true;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = Tiff().CreateInterface(0, 1, &functions);
    Check(instance != nullptr);
    pages = Tiff().GetPagesCount(instance);
    std::vector<TVX_PageInfo> infos;
    for (std::int32_t i = 0; i < pages && i < kPagesLookedAt + 1; ++i) {
        TVX_PageInfo info{};
        if (Tiff().GetPageInfo(instance, i, &info) != 0) info = TVX_PageInfo{};
        infos.push_back(info);
    }
    Check(Tiff().DestroyInterface(instance) == 0);
    return infos;
}

bool Same(const TVX_PageInfo& a, const TVX_PageInfo& b) {
    return a.width == b.width && a.height == b.height && a.pixelFormat == b.pixelFormat;
}

// An edit on a copy of the file; a success must leave `expected` pages.
void CheckEdit(const std::uint8_t* data, std::size_t size, bool remove, std::int32_t pages) {
    ByteStream stream(data, size);
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = Tiff().CreateInterface(0, 1, &functions);
    Check(instance != nullptr);
    const std::int32_t result = remove ? Tiff().DeletePage(instance, 0) : Tiff().MovePage(instance, 0, pages - 1);
    Check(Tiff().DestroyInterface(instance) == 0);
    if (TVX_FMT_FAILED(result)) {
        Check(IsReadFailure(result));
        return;
    }
    Check(result == (remove ? pages - 1 : pages));
    std::int32_t now = 0;
    const std::vector<std::uint8_t> before(data, data + size);
    std::int32_t was = 0;
    const std::vector<TVX_PageInfo> old = Descriptions(before, was);
    const std::vector<TVX_PageInfo> edited = Descriptions(stream.bytes, now);
    Check(now == result);
    // The pages kept are described as before: page i + 1 is now page i
    // (deleted), or page 0 is now the last (moved).
    for (std::size_t i = 0; i + 1 < old.size() && i < edited.size(); ++i)
        Check(Same(old[i + 1], edited[i]));
    if (!remove && static_cast<std::size_t>(now) <= edited.size()) Check(Same(old[0], edited.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int stopAt = StopCall(data, size);
    std::int32_t pages = 0;
    for (std::int32_t index = 0; index < kPagesLookedAt; ++index) {
        Page page;
        if (ReadPageOf(Tiff(), data, size, index, page, stopAt, pages, kLargestPageBytes) != 0 || stopAt >= 0) break;
        const bool grey = page.format == kGray8;
        const std::uint32_t bpp = page.format == kMono1 ? 1 : page.format == kRgb24 ? 24 : 8;
        const std::vector<std::uint8_t> file = WritePage(Tiff(), page, bpp, grey, false);
        Page back;
        Check(ReadPage(Tiff(), file.data(), file.size(), back, -1) == 0);
        Check(back.Width() == page.Width() && back.Height() == page.Height());
        Check(Colours(back) == Colours(page));
        if (index + 1 >= pages) break;
    }
    if (pages > 1 && stopAt < 0 && pages <= 64) {
        CheckEdit(data, size, true, pages);
        CheckEdit(data, size, false, pages);
    }
    return 0;
}
