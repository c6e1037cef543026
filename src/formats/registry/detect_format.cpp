/*
 * Matches the head of a stream against the signatures of the plug-in formats and opens a plug-in
 * instance for a format that accepts it. The largest signature span decides how much of the head
 * is copied, and matching runs on that copy. A format whose signature accepts goes on to
 * TryFormat, where the plug-in counts pages on the real stream. A refusal there resumes the
 * search, while success or a failed creation ends it.
 */
#include "formats/registry/detect_format.h"

#include <cstring>

#include "formats/plugins/format_plugin.h"
#include "formats/registry/signature_match.h"
#include "frame/allocator.h"
#include "frame/image_library.h"
#include "frame/progress_meter.h"

namespace tvx {

namespace {

// An explicit length lets a pattern contain zero bytes; -1 measures a zero-terminated one.
// DetectFormat skips results of 0 or below, so -1 from here takes the format out of detection.
std::int32_t SignatureLengthOf(const FormatInfo& format) {
    if (!format.signature) return -1;
    if (format.signatureLength >= 0) return format.signatureLength;
    if (format.signatureLength != -1) return -1;
    std::size_t length = std::strlen(format.signature);
    return length > INT32_MAX ? -1 : static_cast<std::int32_t>(length);
}

// The bytes the signatures of all plug-ins look at, at most the data given.
std::int32_t BytesExamined(const PointerList& plugins, const std::uint8_t* data, std::int32_t dataSize) {
    std::int32_t needed = 0;
    for (std::int32_t p = 0; p < plugins.Count(); ++p) {
        const auto* plugin = static_cast<const FormatPlugin*>(plugins.At(p));
        for (std::int32_t f = 0; f < plugin->formatCount; ++f) {
            // A refused span comes back as -2 and cannot raise the maximum, which starts at 0.
            std::int32_t span = SignatureSpanOf(plugin->Format(f), data, dataSize);
            if (span > needed) needed = span;
        }
    }
    // Spans of 16 and 64 over a 40-byte block give 64, cut to 40.
    return needed < dataSize ? needed : dataSize;
}

// Whether the plug-in opens an instance on the stream that reports pages.
// OutOfMemory when the instance cannot be created.
ResultCode TryFormat(FormatPlugin& plugin, std::int32_t index, const StreamFunctions* functions,
                     ProgressMeter* meter, DetectedFormat* detected) {
    detected->formatIndex = index;
    if (meter) meter->Start(nullptr, 1);
    FormatInterface instance = plugin.CreateInterface(index, kModeRead, functions);
    if (!instance) return OutOfMemory;
    // Creating the instance, or a format tried earlier, may have moved the stream, so page
    // counting is made to start at offset 0.
    functions->seek(0, kSeekStart, functions->stream);
    std::int32_t pages = plugin.GetPagesCount(instance);
    // Zero pages is a refusal just like a failure code, so a later format with a matching
    // signature still gets its turn.
    if (!IsPluginFailure(pages) && pages > 0) {
        detected->instance = instance;
        detected->plugin = &plugin;
        detected->pageCount = pages;
        return kOk;
    }
    plugin.DestroyInterface(instance);
    return FileFormatUnsupported;
}

}  // namespace

std::int32_t SignatureSpanOf(const FormatInfo& format, const std::uint8_t* data, std::int32_t dataSize) {
    if (format.signatureSpan >= 0) return format.signatureSpan;
    if (format.signatureSpan != -1) return -2;
    // With -1, a first zero byte at index 4 gives a span of 4, and ten bytes without a zero give
    // 10.
    const void* zero = data && dataSize > 0 ? std::memchr(data, 0, static_cast<std::size_t>(dataSize)) : nullptr;
    return zero ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - data) : (dataSize > 0 ? dataSize : 0);
}

ResultCode DetectFormat(const PointerList& plugins, const std::uint8_t* data, std::int32_t dataSize,
                        const StreamFunctions* functions, ProgressMeter* meter, DetectedFormat* detected) {
    *detected = DetectedFormat{};
    if (!data || !functions) return FileError;
    if (dataSize < 0) dataSize = 0;

    // Plug-ins read the stream while they are tried, which may unmap the
    // window the caller's bytes live in: match against a private copy.
    const std::int32_t examined = BytesExamined(plugins, data, dataSize);
    // At least one byte is requested, so a null result means lack of memory even when there is
    // nothing to examine.
    auto* head = static_cast<std::uint8_t*>(MemAlloc(examined > 0 ? static_cast<std::size_t>(examined) : 1));
    if (!head) return OutOfMemory;
    if (examined > 0) std::memcpy(head, data, static_cast<std::size_t>(examined));

    ResultCode result = FileFormatUnsupported;
    for (std::int32_t p = 0; p < plugins.Count() && result == FileFormatUnsupported; ++p) {
        auto* plugin = static_cast<FormatPlugin*>(plugins.At(p));
        for (std::int32_t f = 0; f < plugin->formatCount && result == FileFormatUnsupported; ++f) {
            const FormatInfo& format = plugin->Format(f);
            // Measuring on the copy gives the same span as on the full data: the copy is at least
            // as long as each accepted span that fits, so a zero byte cut off at its end leaves
            // the copy's size as the answer.
            const std::int32_t span = SignatureSpanOf(format, head, examined);
            const std::int32_t length = SignatureLengthOf(format);
            if (span < 0 || length <= 0) continue;
            Signature signature(reinterpret_cast<const std::uint8_t*>(format.signature), length);
            if (!signature.Accepts(head, examined, span)) continue;
            result = TryFormat(*plugin, f, functions, meter, detected);
        }
    }
    MemFree(head);
    // TryFormat stores the format index before it knows the outcome, so a failed search has to
    // wipe it.
    if (result != kOk) *detected = DetectedFormat{};
    return result;
}

ResultCode DetectFormat(const std::uint8_t* data, std::int32_t dataSize, const StreamFunctions* functions,
                        ProgressMeter* meter, DetectedFormat* detected) {
    return DetectFormat(Library().plugins, data, dataSize, functions, meter, detected);
}

}  // namespace tvx
