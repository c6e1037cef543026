// Reading a file or a memory block into a new image: at once, or with the
// pixels of each page decoded on first use.
#include "formats/registry/detect_format.h"
#include "formats/plugins/format_plugin.h"
#include "formats/read/image_source.h"
#include "formats/streams/mapped_file_stream.h"
#include "formats/streams/memory_stream.h"
#include "formats/read/read_pages.h"
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

namespace {

// The image's progress goes to the host from the first report on.
Image* NewReadingImage(ProgressCallback callback, void* user) {
    Image* image = new Image;
    if (image) {
        image->meter.callback = callback;
        image->meter.user = user;
    }
    return image;
}

void DestroyInstance(DetectedFormat& detected) {
    if (detected.instance && detected.plugin) detected.plugin->DestroyInterface(detected.instance);
    detected.instance = nullptr;
}

// Detection over the first bytes, then the pages read now; the instance is
// ended in every case. Returns the handle or the failure (the image is then
// destroyed).
ResultCode ReadStreamNow(ImageLibrary& library, const std::uint8_t* head, std::int32_t headSize,
                         const StreamFunctions& functions, ProgressCallback callback, void* user) {
    ProgressMeter quiet;
    ReadSource source{};
    source.functions = functions;
    source.functions.meter = &quiet;
    if (DetectFormat(head, headSize, &source.functions, &quiet, &source.detected) != kOk) return FileError;
    Image* image = NewReadingImage(callback, user);
    if (!image) {
        DestroyInstance(source.detected);
        return OutOfMemory;
    }
    const ResultCode result = ReadPagesNow(source, *image, quiet);
    DestroyInstance(source.detected);
    if (result != kOk) {
        delete image;
        return result;
    }
    return library.AddImage(image);
}

}  // namespace

ResultCode ImageLibrary::ReadImageFromFile(const char* fileName, ProgressCallback callback, void* user) {
    MappedFileStream stream;
    if (!fileName ||
        stream.Open(fileName, MappedFileStream::Disposition::OpenExisting, MappedFileStream::Access::Read) !=
            MappedFileStream::OpenResult::Opened)
        return InvalidArgument;
    std::int32_t headSize = 0;
    const std::uint8_t* head = stream.Head(&headSize);
    // The stream closes as it goes out of scope, before the caller sees the result.
    return ReadStreamNow(*this, head, headSize, stream.Functions(nullptr), callback, user);
}

ResultCode ImageLibrary::ReadImageFromMemory(const void* data, std::int32_t size, ProgressCallback callback,
                                             void* user) {
    MemoryStream stream;
    stream.Set(data, data ? size : 0);
    return ReadStreamNow(*this, stream.Base(), stream.Size(), stream.Functions(nullptr), callback, user);
}

ResultCode ImageLibrary::AddImageFromFile(const char* fileName, ProgressCallback callback, void* user) {
    auto* stream = new MappedFileStream;
    if (!stream) return OutOfMemory;
    if (!fileName ||
        stream->Open(fileName, MappedFileStream::Disposition::OpenExisting, MappedFileStream::Access::Read) !=
            MappedFileStream::OpenResult::Opened) {
        delete stream;
        return InvalidArgument;
    }
    Image* image = NewReadingImage(callback, user);
    if (!image) {
        delete stream;
        return OutOfMemory;
    }
    ProgressMeter quiet;
    ReadSource source{};
    source.functions = stream->Functions(&quiet);
    std::int32_t headSize = 0;
    const std::uint8_t* head = stream->Head(&headSize);
    if (DetectFormat(head, headSize, &source.functions, &quiet, &source.detected) != kOk) {
        delete image;
        delete stream;
        return FileError;
    }
    const FormatInfo& format = source.detected.plugin->Format(source.detected.formatIndex);
    ResultCode result = kOk;
    if (format.flags & kDecodesAllPages) {
        result = ReadAllPagesAtOnce(source, *image, quiet);
        DestroyInstance(source.detected);
        delete stream;
    } else {
        result = DescribePendingPages(source, *image, quiet);
        // From here the image owns the stream and the instance: destroying
        // it ends both.
        image->file = stream;
        image->formatInterface = source.detected.instance;
        image->plugin = source.detected.plugin;
        // A file without a describable page has nothing left to decode.
        if (result == kOk && image->PageCount() == 0) CloseImageSource(*image);
    }
    if (result != kOk) {
        delete image;
        return result;
    }
    return AddImage(image);
}

}  // namespace tvx
