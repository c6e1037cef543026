// Rearranging the frames of a GIF file in the host's stream: the file is
// written again from its head (header, screen, global colour table,
// application extensions), its frames' records in the new order, each with
// the extensions before it, copied as stored, and the extensions after the
// last frame.
#include <cstring>

#include "gif_internal.h"
#include "gif_plugin.h"

namespace tvx_gif {

namespace {

bool Append(const tvxkit::Stream& stream, std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t>& out) {
    if (to < from) return false;
    const std::size_t at = out.size();
    out.resize(at + (to - from));
    return tvxkit::SeekTo(stream, static_cast<std::int32_t>(from)) && stream.ReadExactly(out.data() + at, to - from);
}

// After an edit the stream holds another file: what was read of it goes.
void Forget(Instance& instance) {
    instance.structureKnown = false;
    instance.gif = GifStructure();
    instance.drawn = -1;
    instance.screen.clear();
    instance.saved.clear();
}

}  // namespace

std::int32_t RebuildFile(Instance& instance, const std::vector<std::int32_t>& order,
                         const std::vector<std::uint8_t>* inserted) {
    const GifStructure& gif = instance.gif;
    // Only whole files are rewritten.
    if (!gif.terminated) return TVX_FMT_BAD_DATA;
    for (const Frame& frame : gif.frames)
        if (!frame.complete) return TVX_FMT_BAD_DATA;
    // The inserted frame: a file of header, screen without a global table,
    // one frame and the trailer.
    constexpr std::size_t kInsertedHead = 13;
    if (inserted && (inserted->size() < kInsertedHead + 1 || (*inserted)[10] & 0x80 || inserted->back() != 0x3B))
        return TVX_FMT_FAILED_GENERIC;

    tvxkit::BandProgress progress(instance.stream, 16);
    if (!progress.Start(static_cast<std::uint32_t>(order.size()))) return TVX_FMT_FAILED_GENERIC;
    std::vector<std::uint8_t> out;
    out.reserve(gif.length + (inserted ? inserted->size() : 0));
    if (!Append(instance.stream, 0, gif.headEnd, out)) return TVX_FMT_FAILED_GENERIC;
    for (std::int32_t frame : order) {
        if (frame < 0) {
            if (!inserted) return TVX_FMT_FAILED_GENERIC;
            out.insert(out.end(), inserted->begin() + kInsertedHead, inserted->end() - 1);
            // A larger frame makes the screen larger.
            for (int axis = 0; axis < 2; ++axis) {
                const std::uint32_t size = tvxkit::LoadLe16(inserted->data() + 6 + 2 * axis);
                if (size > tvxkit::LoadLe16(out.data() + 6 + 2 * axis))
                    tvxkit::StoreLe16(out.data() + 6 + 2 * axis, static_cast<std::uint16_t>(size));
            }
        } else {
            const Frame& f = gif.frames[static_cast<std::size_t>(frame)];
            if (!Append(instance.stream, f.groupStart, f.end, out)) return TVX_FMT_FAILED_GENERIC;
        }
        if (!progress.Advance()) return TVX_FMT_FAILED_GENERIC;
    }
    if (!Append(instance.stream, gif.tailStart, gif.trailer, out)) return TVX_FMT_FAILED_GENERIC;
    out.push_back(0x3B);
    Forget(instance);
    const tvxkit::Stream& stream = instance.stream;
    const auto end = static_cast<std::int32_t>(out.size());
    if (out.size() > 0x7FFFFFFFu || !tvxkit::SeekTo(stream, 0) || !stream.WriteExactly(out.data(), out.size()) ||
        stream.SetSize(end) != end)
        return TVX_FMT_FAILED_GENERIC;
    return progress.Finish() ? 0 : TVX_FMT_FAILED_GENERIC;
}

std::int32_t TVX_CALL DeletePage(TVX_FormatInterface handle, std::int32_t page) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        const std::int32_t structure = ReadStructure(*instance);
        if (TVX_FMT_FAILED(structure)) return structure;
        const auto count = static_cast<std::int32_t>(instance->gif.frames.size());
        if (page < 0 || page >= count) return TVX_FMT_BAD_PAGE;
        if (count == 1) return TVX_FMT_BAD_DATA;  // a GIF file holds at least one frame
        std::vector<std::int32_t> order;
        for (std::int32_t i = 0; i < count; ++i)
            if (i != page) order.push_back(i);
        const std::int32_t result = RebuildFile(*instance, order, nullptr);
        return result == 0 ? count - 1 : result;
    });
}

std::int32_t TVX_CALL MovePage(TVX_FormatInterface handle, std::int32_t from, std::int32_t to) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        const std::int32_t structure = ReadStructure(*instance);
        if (TVX_FMT_FAILED(structure)) return structure;
        const auto count = static_cast<std::int32_t>(instance->gif.frames.size());
        if (from < 0 || from >= count || to < 0 || to >= count) return TVX_FMT_BAD_PAGE;
        if (from == to) return count;
        std::vector<std::int32_t> order;
        for (std::int32_t i = 0; i < count; ++i)
            if (i != from) order.push_back(i);
        order.insert(order.begin() + to, from);
        const std::int32_t result = RebuildFile(*instance, order, nullptr);
        return result == 0 ? count : result;
    });
}

}  // namespace tvx_gif
