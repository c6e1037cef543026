// The JPEG plug-in's reader on arbitrary files (plugin_reader_fuzz.h). Pages
// that decode are written back (grey or colour as decoded, progressive when
// the input's first byte is odd) and must read back with the same size and
// format.
//
// fuzz-runs: 60000
// fuzz-replay: read
#include "jpeg_plugin.h"
#include "plugin_reader_fuzz.h"

using namespace tvxfuzz;

namespace {

const FmtTable& Jpeg() {
    static const FmtTable table = [] {
        tvx_jpeg::SetHostFunctions(&PluginHostFunctions());
        return FmtTable{&tvx_jpeg::GetVersion,     &tvx_jpeg::GetFormatsCount,  &tvx_jpeg::GetFormatInfo,
                        &tvx_jpeg::CreateInterface, &tvx_jpeg::DestroyInterface, &tvx_jpeg::SetFunctions,
                        &tvx_jpeg::GetPagesCount,   &tvx_jpeg::GetPageInfo,      &tvx_jpeg::DecodePage,
                        &tvx_jpeg::DecodeAllPages,  &tvx_jpeg::VerifySaveFMT,    &tvx_jpeg::EncodePage,
                        &tvx_jpeg::InsertEncodePage, &tvx_jpeg::DeletePage,      &tvx_jpeg::MovePage};
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int stopAt = StopCall(data, size);
    Page page;
    if (ReadPage(Jpeg(), data, size, page, stopAt) != 0 || stopAt >= 0) return 0;
    Check(page.format == kGray8 || page.format == kRgb24);
    const std::vector<std::uint8_t> file = WritePage(Jpeg(), page, page.format == kGray8 ? 8 : 24, page.format == kGray8, data[0] & 1);
    Page back;
    Check(ReadPage(Jpeg(), file.data(), file.size(), back, -1) == 0);
    Check(back.Width() == page.Width() && back.Height() == page.Height());
    // An all-grey colour page is written as a grey file.
    Check(back.format == page.format || (page.format == kRgb24 && back.format == kGray8));
    return 0;
}
