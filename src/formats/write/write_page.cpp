#include "formats/write/write_page.h"

#include <cstring>

#include "formats/plugins/format_plugin.h"
#include "formats/registry/detect_format.h"
#include "formats/registry/format_registry.h"
#include "formats/write/prepare_page_for_saving.h"
#include "formats/write/safe_replace.h"
#include "geometry/geometry_kernels.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

constexpr std::int32_t kModeNew = 0;
constexpr std::int32_t kModeReplace = 1;
constexpr std::int32_t kModeAdd = 2;

// An integer save setting of the page: any value other than 0 counts as 1.
std::int32_t FlagField(const Page& page, std::uint32_t tag, std::int32_t absent) {
    const TextField* field = page.fields.Find(tag);
    if (!field || field->type != kFieldInteger) return absent;
    return field->value != 0 ? 1 : 0;
}

// The plug-in and format that write the file: the format of the existing
// content when it is to be kept, otherwise the one the page's 'FMT ' names.
ResultCode ChooseFormat(ImageLibrary& library, const Page& page, DiskFileStream& stream, bool detect,
                        StreamFunctions& functions, ProgressMeter& quiet, RegistryFormat& chosen) {
    if (detect) {
        std::int32_t headSize = 0;
        const std::uint8_t* head = stream.Head(&headSize);
        DetectedFormat detected;
        const ResultCode found = DetectFormat(head, headSize, &functions, &quiet, &detected);
        if (found != kOk) return found;
        detected.plugin->DestroyInterface(detected.instance);
        chosen = RegistryFormat{detected.plugin, detected.formatIndex, &detected.plugin->Format(detected.formatIndex)};
        return kOk;
    }
    const TextField* format = page.fields.Find(kTagFmt);
    if (!format || format->type != kFieldInteger || !FindFormatById(library.plugins, format->value, &chosen))
        return InvalidArgument;
    return kOk;
}

// The page-fixing flags of the save check on the prepared page, in the
// order channels, rows, mirror.
ResultCode FixForEncoding(Page& page, std::uint32_t flags) {
    ReorderChannels(page, static_cast<std::int32_t>(flags & kChannelOrderMask));
    ResultCode result = kOk;
    if (flags & kFlipRows) result = FlipRows(page);
    if (result == kOk && (flags & kMirrorRows)) result = MirrorRows(page);
    return result;
}

// Zeroes what lies beyond the pixels in each row (the padding to the
// stride, and the unused low bits of a 1-bit row's last byte), so that a
// file never carries leftovers of the page's memory.
void ClearRowPadding(Page& page) {
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(RowBytesOf(page.format, page.Width()));
    const std::uint32_t stride = static_cast<std::uint32_t>(page.stride);
    const std::uint32_t unusedBits = page.format == kMono1 ? (8u - page.Width() % 8u) % 8u : 0u;
    const std::uint8_t keep = static_cast<std::uint8_t>(0xFFu << unusedBits);
    for (std::int32_t y = 0; y < page.Height(); ++y) {
        std::uint8_t* row = page.Row(y);
        if (unusedBits && rowBytes) row[rowBytes - 1] &= keep;
        std::memset(row + rowBytes, 0, stride - rowBytes);
    }
}

// From the instance's creation to the end of the encoding, with the
// image's meter started; returns the call's result before the commit.
ResultCode PrepareAndEncode(const PageWrite& write, Page& page, ProgressMeter& meter, FormatPlugin& plugin,
                            FormatInterface instance, DiskFileStream& stream) {
    std::int32_t pixelFormat = -1;
    std::uint32_t colourCount = 0;
    std::uint32_t flags = 0;
    TVX_FieldList* fields = reinterpret_cast<TVX_FieldList*>(&page.fields);
    // A save check answering no pixel format the library has is a refusal too.
    if (IsPluginFailure(plugin.VerifySaveFMT(instance, fields, &pixelFormat, &colourCount, &flags)) ||
        pixelFormat < kMono1 || pixelFormat > kRgb24)
        return SaveRefused;
    ScratchPage scratch;
    ResultCode result = scratch.Create();
    if (result == kOk)
        result = PreparePageForSaving(page, *scratch, pixelFormat, colourCount, FlagField(page, kTagDith, 1),
                                      FlagField(page, kTagGray, 0), &StageCallback, &meter);
    if (result == kOk && !meter.Advance(1)) result = Cancelled;
    if (result == kOk) result = FixForEncoding(*scratch, flags);
    if (result != kOk) return result;
    ClearRowPadding(*scratch);

    const StreamFunctions encoding = stream.Functions(&meter);
    plugin.SetFunctions(instance, &encoding);
    const Page& out = *scratch;
    const std::int32_t encoded = write.insert
                                     ? plugin.InsertEncodePage(instance, write.position, fields, out.Width(),
                                                               out.Height(), out.bits, out.colours, out.header.clrUsed)
                                     : plugin.EncodePage(instance, fields, out.Width(), out.Height(), out.bits,
                                                         out.colours, out.header.clrUsed, write.mode);
    // A host that asked to stop is obeyed even when the plug-in carried on:
    // nothing has been put in place yet.
    if (meter.lastResult == 0) return Cancelled;
    return IsPluginFailure(encoded) ? EncodeFailed : kOk;
}

}  // namespace

ResultCode WritePageToFile(ImageLibrary& library, const PageWrite& write) {
    Image* image = nullptr;
    ResultCode result = OpenPageCall(library, write.handle, write.page, PageRange::One, true, image);
    if (result != kOk) return result;
    Page* page = GetPage(*image, write.page);
    if (!page) return Failed;
    if (page->InUse()) return PageInUse;
    if (!HoldsPixels(*page)) return Failed;
    if (!write.insert && (write.mode < kModeNew || write.mode > kModeAdd)) return InvalidArgument;

    using Kind = FileReplacement::Kind;
    const Kind kind = write.insert                 ? Kind::ChangeExisting
                      : write.mode == kModeNew     ? Kind::NewFile
                      : write.mode == kModeReplace ? Kind::ReplaceFile
                                                   : Kind::ChangeFile;
    FileReplacement file;
    result = file.Begin(write.fileName, kind);
    if (result != kOk) return result;
    DiskFileStream& stream = file.Stream();

    // Detection and the instance's creation report nowhere.
    ProgressMeter quiet;
    quiet.Start(nullptr, 1);
    StreamFunctions functions = stream.Functions(&quiet);
    const bool keepsContent = write.insert || write.mode == kModeAdd;
    RegistryFormat format;
    result = ChooseFormat(library, *page, stream, keepsContent && stream.Length() > 0, functions, quiet, format);
    if (result != kOk) return result;
    stream.Seek(0, kSeekStart);
    FormatInterface instance = format.plugin->CreateInterface(format.formatIndex, kModeWrite, &functions);
    if (!instance) return OutOfMemory;

    ProgressMeter& meter = image->meter;
    if (!meter.Start(nullptr, 2)) {
        format.plugin->DestroyInterface(instance);
        meter.Finish(false);
        return Cancelled;
    }
    result = PrepareAndEncode(write, *page, meter, *format.plugin, instance, stream);
    format.plugin->DestroyInterface(instance);
    if (result == kOk) {
        // A file that could not take every byte (a full disk) failed like an
        // encoding that failed.
        result = file.Commit();
        if (result == FileError) result = EncodeFailed;
    }
    meter.Finish(result == kOk);
    return result;
}

}  // namespace tvx
