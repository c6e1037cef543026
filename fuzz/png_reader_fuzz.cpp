// The PNG plug-in's reader on arbitrary files (plugin_reader_fuzz.h). Pages
// that decode are written back at their own depth (Adam7 when the input's
// first byte is odd) and must read back with the same colours: PNG is
// lossless in every page format.
//
// fuzz-runs: 1500000
// fuzz-replay: read
#include "plugin_reader_fuzz.h"
#include "png_plugin.h"

using namespace tvxfuzz;

namespace {

const FmtTable& Png() {
    static const FmtTable table = [] {
        tvx_png::SetHostFunctions(&PluginHostFunctions());
        return FmtTable{&tvx_png::GetVersion,   &tvx_png::GetFormatsCount,  &tvx_png::GetFormatInfo,
                        &tvx_png::CreateInterface, &tvx_png::DestroyInterface, &tvx_png::SetFunctions,
                        &tvx_png::GetPagesCount,  &tvx_png::GetPageInfo,    &tvx_png::DecodePage,
                        &tvx_png::DecodeAllPages, &tvx_png::VerifySaveFMT,  &tvx_png::EncodePage,
                        &tvx_png::InsertEncodePage, &tvx_png::DeletePage,   &tvx_png::MovePage};
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int stopAt = StopCall(data, size);
    Page page;
    if (ReadPage(Png(), data, size, page, stopAt) != 0 || stopAt >= 0) return 0;
    const bool grey = page.format == kGray8;
    const std::uint32_t bpp = page.format == kMono1 ? 1 : page.format == kRgb24 ? 24 : 8;
    const std::vector<std::uint8_t> file = WritePage(Png(), page, bpp, grey, data[0] & 1);
    Page back;
    Check(ReadPage(Png(), file.data(), file.size(), back, -1) == 0);
    Check(back.Width() == page.Width() && back.Height() == page.Height());
    Check(Colours(back) == Colours(page));
    return 0;
}
