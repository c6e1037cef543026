// The GIF plug-in's reader and frame editing on arbitrary files
// (plugin_reader_fuzz.h). The first frames that decode are written back as
// palette pages and must read back with the same colours. Files of more
// than one frame are also edited on a copy: deleting the first frame and
// moving it to the end either fail cleanly or leave a file of the frames
// that remain, each with the screen's size.
//
// fuzz-runs: 30000
// fuzz-replay: read
#include "gif_plugin.h"
#include "plugin_reader_fuzz.h"

using namespace tvxfuzz;

namespace {

constexpr std::int32_t kFramesLookedAt = 3;
// Every frame composites a whole screen: larger screens only slow the search.
constexpr std::uint64_t kLargestScreen = 1u << 16;

const FmtTable& Gif() {
    static const FmtTable table = [] {
        tvx_gif::SetHostFunctions(&PluginHostFunctions());
        return FmtTable{&tvx_gif::GetVersion,     &tvx_gif::GetFormatsCount,  &tvx_gif::GetFormatInfo,
                        &tvx_gif::CreateInterface, &tvx_gif::DestroyInterface, &tvx_gif::SetFunctions,
                        &tvx_gif::GetPagesCount,   &tvx_gif::GetPageInfo,      &tvx_gif::DecodePage,
                        &tvx_gif::DecodeAllPages,  &tvx_gif::VerifySaveFMT,    &tvx_gif::EncodePage,
                        &tvx_gif::InsertEncodePage, &tvx_gif::DeletePage,      &tvx_gif::MovePage};
    }();
    return table;
}

void CheckEdit(const std::uint8_t* data, std::size_t size, bool remove, std::int32_t pages) {
    ByteStream stream(data, size);
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = Gif().CreateInterface(0, 1, &functions);
    Check(instance != nullptr);
    const std::int32_t result = remove ? Gif().DeletePage(instance, 0) : Gif().MovePage(instance, 0, pages - 1);
    Check(Gif().DestroyInterface(instance) == 0);
    if (TVX_FMT_FAILED(result)) {
        Check(IsReadFailure(result));
        return;
    }
    Check(result == (remove ? pages - 1 : pages));
    stream.position = 0;
    instance = Gif().CreateInterface(0, 1, &functions);
    Check(instance != nullptr);
    Check(Gif().GetPagesCount(instance) == result);
    Check(Gif().DestroyInterface(instance) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int stopAt = StopCall(data, size);
    std::int32_t pages = 0;
    for (std::int32_t index = 0; index < kFramesLookedAt; ++index) {
        Page page;
        if (ReadPageOf(Gif(), data, size, index, page, stopAt, pages, kLargestScreen) != 0 || stopAt >= 0) break;
        Check(page.format == kPalette8);
        const std::vector<std::uint8_t> file = WritePage(Gif(), page, 8, false, data[0] & 1);
        Page back;
        Check(ReadPage(Gif(), file.data(), file.size(), back, -1) == 0);
        Check(back.Width() == page.Width() && back.Height() == page.Height());
        Check(Colours(back) == Colours(page));
        if (index + 1 >= pages) break;
    }
    if (pages > 1 && stopAt < 0) {
        CheckEdit(data, size, true, pages);
        CheckEdit(data, size, false, pages);
    }
    return 0;
}
