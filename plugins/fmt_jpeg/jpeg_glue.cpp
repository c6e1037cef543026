// libjpeg's managers over the host: errors, progress, the data source and
// destination; and the resolution of an EXIF segment.
#include <cstring>

#include "jpeg_internal.h"

#include <jerror.h>

namespace tvx_jpeg {

namespace {

// A progressive file may hold any number of scans, each one a pass over
// the whole coefficient buffer; real files have about ten.
constexpr int kLargestScanCount = 500;

// The cast holds only while `manager` is the first member of `ErrorTrap`, since `cinfo->err`
// points at that member.
ErrorTrap& TrapOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorTrap*>(cinfo->err); }

// libjpeg requires that this never returns. `cancelled` keeps its value, so the code after the
// jump sees an error and not a cancel.
void ErrorExit(j_common_ptr cinfo) { std::longjmp(TrapOf(cinfo).jump, 1); }

// Empty, so that libjpeg's warnings are not printed to stderr.
void OutputMessage(j_common_ptr) {}

// As with the error trap, `manager` must stay the first member of `PassProgress`.
PassProgress& ProgressOf(j_common_ptr cinfo) { return *reinterpret_cast<PassProgress*>(cinfo->progress); }

// libjpeg calls this again and again while it works, which makes it the place both to report
// progress and to stop a call that runs too long. Neither case returns an error: `Abandon` jumps
// out of libjpeg.
void Monitor(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kLargestScanCount)
        Abandon(cinfo, false);
    const jpeg_progress_mgr& p = *cinfo->progress;
    // A total or limit that is still zero counts as 1, which keeps the division below valid.
    const std::uint64_t passes = p.total_passes > 0 ? static_cast<std::uint64_t>(p.total_passes) : 1;
    const std::uint64_t limit = p.pass_limit > 0 ? static_cast<std::uint64_t>(p.pass_limit) : 1;
    const std::uint64_t counter = p.pass_counter > 0 ? static_cast<std::uint64_t>(p.pass_counter) : 0;
    // With 1 pass of 3 completed and the counter at 50 of 100, this is 150 out of 300, so half of
    // the steps. The counter is held to the limit so that a pass can't count for more than itself.
    const std::uint64_t done = static_cast<std::uint64_t>(p.completed_passes > 0 ? p.completed_passes : 0) * limit +
                               (counter < limit ? counter : limit);
    // The last step is left for the end of the call; the estimate of the
    // passes may still grow.
    std::uint64_t steps = done * kProgressSteps / (passes * limit);
    if (steps >= kProgressSteps) steps = kProgressSteps - 1;
    if (!ProgressOf(cinfo).band->AdvanceTo(static_cast<std::uint32_t>(steps))) Abandon(cinfo, true);
}

// Nothing to prepare: `InstallSource` has already left the buffer empty.
void InitSource(j_decompress_ptr) {}

// Never suspends: each call returns TRUE with at least one byte, be it from the file or from the
// made-up end marker. `SkipInputData` relies on that.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto& source = *reinterpret_cast<HostSource*>(cinfo->src);
    std::size_t got = source.stream->ReadAll(source.buffer, sizeof source.buffer);
    if (got == 0) {
        // The file ends early: libjpeg warns and sees an end of image, as
        // with its own sources, so a cut file shows what it holds.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr& manager = *cinfo->src;
    if (count <= 0) return;
    // Skips beyond the buffer by reading and dropping. With 100 to skip and 30 buffered, 70 remain
    // after the first refill. At the end of the file each refill still brings 2 bytes, so the loop
    // comes to an end.
    while (static_cast<std::size_t>(count) > manager.bytes_in_buffer) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Bytes read ahead are not given back, so the stream's position after decoding may lie beyond the
// end of the image.
void TermSource(j_decompress_ptr) {}

void InitDestination(j_compress_ptr cinfo) {
    auto& destination = *reinterpret_cast<HostDestination*>(cinfo->dest);
    destination.manager.next_output_byte = destination.buffer;
    destination.manager.free_in_buffer = sizeof destination.buffer;
}

// Called when the buffer is full. libjpeg expects the whole buffer to be written, whatever the
// pointer and free count say at that moment, and then both to be reset.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto& destination = *reinterpret_cast<HostDestination*>(cinfo->dest);
    if (!destination.stream->WriteExactly(destination.buffer, sizeof destination.buffer))
        Abandon(reinterpret_cast<j_common_ptr>(cinfo), false);
    InitDestination(cinfo);
    return TRUE;
}

// Writes the last, partly filled buffer. libjpeg calls this when compression finishes, not when it
// is aborted.
void TermDestination(j_compress_ptr cinfo) {
    auto& destination = *reinterpret_cast<HostDestination*>(cinfo->dest);
    const std::size_t left = sizeof destination.buffer - destination.manager.free_in_buffer;
    if (left && !destination.stream->WriteExactly(destination.buffer, left)) Abandon(reinterpret_cast<j_common_ptr>(cinfo), false);
}

// The bytes 01 2C give 300 in big-endian order and 11265 in little-endian order.
std::uint32_t Get16(const std::uint8_t* p, bool big) {
    return big ? (static_cast<std::uint32_t>(p[0]) << 8 | p[1]) : (static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
}

std::uint32_t Get32(const std::uint8_t* p, bool big) {
    return big ? (Get16(p, true) << 16 | Get16(p + 2, true)) : (Get16(p + 2, false) << 16 | Get16(p, false));
}

}  // namespace

// The result goes into `cinfo->err` before the libjpeg object is created. The caller must also
// have called setjmp on `trap.jump` before any libjpeg call that can fail, because the handlers
// jump there.
jpeg_error_mgr* InstallErrorTrap(ErrorTrap& trap) {
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = &ErrorExit;
    manager->output_message = &OutputMessage;
    trap.cancelled = false;
    return manager;
}

// Does not return. The reason is stored before the jump so that the code at the setjmp can tell a
// cancel from a failure. The jump runs no destructors, so the frames it leaves must hold no
// objects that need them.
void Abandon(j_common_ptr cinfo, bool cancelled) {
    TrapOf(cinfo).cancelled = cancelled;
    std::longjmp(TrapOf(cinfo).jump, 1);
}

// Call this after the libjpeg object is created, since creation clears `cinfo`. Both `progress`
// and `band` must live as long as libjpeg may call the monitor.
void InstallProgress(PassProgress& progress, tvxkit::BandProgress& band, j_common_ptr cinfo) {
    std::memset(&progress.manager, 0, sizeof progress.manager);
    progress.manager.progress_monitor = &Monitor;
    progress.band = &band;
    cinfo->progress = &progress.manager;
}

void InstallSource(HostSource& source, const tvxkit::Stream& stream, j_decompress_ptr cinfo) {
    source.stream = &stream;
    source.manager.init_source = &InitSource;
    source.manager.fill_input_buffer = &FillInputBuffer;
    source.manager.skip_input_data = &SkipInputData;
    source.manager.resync_to_restart = &jpeg_resync_to_restart;
    source.manager.term_source = &TermSource;
    source.manager.next_input_byte = nullptr;
    // With no bytes in the buffer, libjpeg's first read calls `FillInputBuffer`, which starts at
    // the stream's current position.
    source.manager.bytes_in_buffer = 0;
    cinfo->src = &source.manager;
}

// The buffer pointers are not set here; libjpeg calls `InitDestination` for that when compression
// starts.
void InstallDestination(HostDestination& destination, const tvxkit::Stream& stream, j_compress_ptr cinfo) {
    destination.stream = &stream;
    destination.manager.init_destination = &InitDestination;
    destination.manager.empty_output_buffer = &EmptyOutputBuffer;
    destination.manager.term_destination = &TermDestination;
    cinfo->dest = &destination.manager;
}

// Finds the two resolutions and their unit in the first directory. `dpiX` and `dpiY` are written
// only when true is returned.
bool ExifResolution(const std::uint8_t* data, std::size_t size, std::uint32_t& dpiX, std::uint32_t& dpiY) {
    // "Exif\0\0", then a TIFF header: byte order, 42, offset of IFD0.
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return false;
    // Offsets in the segment count from the TIFF header, not from the start of `data`.
    const std::uint8_t* tiff = data + 6;
    const std::size_t length = size - 6;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return false;
    if (Get16(tiff + 2, big) != 42) return false;
    // Held in 64 bits, so that adding to an offset near 4 GB can't wrap round and pass the length
    // checks.
    const std::uint64_t ifd = Get32(tiff + 4, big);
    if (ifd + 2 > length) return false;
    const std::uint32_t entries = Get16(tiff + ifd, big);
    std::uint64_t rational[2] = {0, 0};  // X and Y as numerator / denominator
    std::uint32_t numerator[2] = {0, 0}, denominator[2] = {0, 0};
    std::uint32_t unit = 2;  // inches unless the file says otherwise
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes after a two-byte count: with the directory at 8, entry 2 starts at
        // 34.
        const std::uint64_t at = ifd + 2 + 12u * i;
        // A directory that is cut short still counts for the entries read before the cut.
        if (at + 12 > length) break;
        const std::uint8_t* entry = tiff + at;
        const std::uint32_t tag = Get16(entry, big), type = Get16(entry + 2, big), count = Get32(entry + 4, big);
        if ((tag == 0x011A || tag == 0x011B) && type == 5 && count == 1) {  // one RATIONAL, stored at an offset
            const std::uint64_t offset = Get32(entry + 8, big);
            if (offset + 8 > length) continue;
            const int axis = tag == 0x011A ? 0 : 1;
            numerator[axis] = Get32(tiff + offset, big);
            denominator[axis] = Get32(tiff + offset + 4, big);
            // Only a mark that this axis was found; the value itself is in `numerator` and
            // `denominator`.
            rational[axis] = 1;
        } else if (tag == 0x0128 && type == 3 && count == 1) {  // one SHORT, held in the entry
            // A SHORT sits in the first two bytes of the four-byte value field in either byte
            // order.
            unit = Get16(entry + 8, big);
        }
    }
    // Both axes are needed. A unit other than inch (2) or centimetre (3) gives no absolute
    // resolution.
    if (!rational[0] || !rational[1] || !denominator[0] || !denominator[1] || (unit != 2 && unit != 3)) return false;
    // Rounded to whole dots per inch; centimetres are 2.54 to the inch.
    auto dpi = [unit](std::uint64_t num, std::uint64_t den) {
        // Half the divisor is added before dividing, to round to nearest. 118 per centimetre gives
        // (118 * 254 + 50) / 100 = 300.
        return unit == 2 ? (num * 2 + den) / (2 * den) : (num * 254 + 50 * den) / (100 * den);
    };
    const std::uint64_t x = dpi(numerator[0], denominator[0]), y = dpi(numerator[1], denominator[1]);
    // The upper limit keeps the results within a signed 32-bit integer.
    if (x == 0 || y == 0 || x > 0x7FFFFFFF || y > 0x7FFFFFFF) return false;
    dpiX = static_cast<std::uint32_t>(x);
    dpiY = static_cast<std::uint32_t>(y);
    return true;
}

}  // namespace tvx_jpeg
