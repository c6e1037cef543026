// The record structure of a GIF file, read through a window over the host's
// stream: header, logical screen, colour tables, extensions and image
// descriptors with their data blocks skipped, never decoded.
#include <cstring>
#include <memory>

#include "gif_internal.h"

namespace tvx_gif {

namespace {

// Reads bytes at offsets through a window of the stream.
class Window {
public:
    // The stream is held by reference, so it must outlive the window. The length is taken once
    // here, and later bounds checks use that value even if the file changes size.
    explicit Window(const tvxkit::Stream& stream) : stream_(stream), length_(tvxkit::StreamLength(stream)) {}

    std::uint32_t Length() const { return static_cast<std::uint32_t>(length_); }

    bool Byte(std::uint32_t at, std::uint8_t& value) {
        if (!Fill(at, 1)) return false;
        value = buffer_[at - start_];
        return true;
    }
    // Copies a run that may lie anywhere in the file, up to the size of the buffer. On failure
    // `out` is left as it was.
    bool Bytes(std::uint32_t at, std::uint8_t* out, std::uint32_t count) {
        if (count > sizeof buffer_ || !Fill(at, count)) return false;
        std::memcpy(out, buffer_ + (at - start_), count);
        return true;
    }

    // The offset after a run of data sub-blocks starting at `at`, or 0 when
    // the file ends inside it.
    std::uint32_t SkipBlocks(std::uint32_t at) {
        // Each sub-block is a size byte and that many bytes, and a size of 0 ends the run. With 5
        // at offset 20 and 0 at offset 26, the walk goes from 20 to 26 and returns 27. A real
        // result is at least 1, so 0 is free to mean failure.
        for (;;) {
            std::uint8_t size = 0;
            if (!Byte(at, size)) return 0;
            if (size == 0) return at + 1;
            if (static_cast<std::uint64_t>(at) + 1 + size > static_cast<std::uint64_t>(length_)) return 0;
            at += 1u + size;
        }
    }

private:
    // Makes `count` bytes at `at` available in the buffer. A miss reloads from `at` onwards, up to
    // 32768 bytes, so walking forward costs few reads while a step back before `start_` reads
    // again.
    bool Fill(std::uint32_t at, std::uint32_t count) {
        if (static_cast<std::uint64_t>(at) + count > static_cast<std::uint64_t>(length_)) return false;
        if (at >= start_ && at + count <= start_ + filled_) return true;
        const std::uint32_t left = static_cast<std::uint32_t>(length_) - at;
        const std::uint32_t want = left < sizeof buffer_ ? left : static_cast<std::uint32_t>(sizeof buffer_);
        // Emptied before the read, since a failed read may leave the buffer half overwritten; with
        // nothing filled, the next call can't take the old bytes for valid ones.
        filled_ = 0;
        if (!tvxkit::SeekTo(stream_, static_cast<std::int32_t>(at)) || !stream_.ReadExactly(buffer_, want)) return false;
        start_ = at;
        filled_ = want;
        return true;
    }

    const tvxkit::Stream& stream_;
    std::int32_t length_;
    std::uint8_t buffer_[1 << 15];
    // The buffer holds the file's bytes from `start_` up to `start_ + filled_`.
    std::uint32_t start_ = 0;
    std::uint32_t filled_ = 0;
};

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }

}  // namespace

// Returns false only for a bad or short header, and then leaves `gif` untouched. Damage further on
// ends the walk but still returns true, with the frames found so far and `terminated` not set.
bool ReadGifStructure(const tvxkit::Stream& stream, GifStructure& gif) {
    std::unique_ptr<Window> window(new Window(stream));
    Window& w = *window;
    std::uint8_t head[13];
    if (!w.Bytes(0, head, sizeof head) || std::memcmp(head, "GIF8", 4) != 0 || (head[4] != '7' && head[4] != '9') ||
        head[5] != 'a')
        return false;
    gif = GifStructure();
    gif.length = w.Length();
    gif.version89 = head[4] == '9';
    gif.width = Le16(head + 6);
    gif.height = Le16(head + 8);
    gif.background = head[11];
    std::uint32_t at = 13;
    if (head[10] & 0x80) {
        // The low three bits give the size: 7 means 2 << 7 = 256 colours, which take 768 bytes.
        gif.globalColours = 2u << (head[10] & 7);
        gif.globalTable = at;
        at += 3 * gif.globalColours;
    }
    gif.headEnd = at;
    bool pending = false;  // extensions met since the last frame
    std::uint32_t groupStart = 0, disposal = 0;
    std::int32_t transparent = -1;
    for (;;) {
        std::uint8_t type = 0;
        if (!w.Byte(at, type)) break;
        if (type == 0x3B) {
            gif.terminated = true;
            // Extensions after the last frame have no image to belong to, so the tail starts at
            // the first of them.
            gif.tailStart = pending ? groupStart : at;
            gif.trailer = at;
            break;
        }
        if (type == 0x21) {
            std::uint8_t label = 0, first[5] = {};
            if (!w.Byte(at + 1, label)) break;
            const std::uint32_t next = w.SkipBlocks(at + 2);
            if (!next) break;
            if (label == 0xF9 && w.Bytes(at + 2, first, 5) && first[0] >= 4) {
                // The block is a size, flags, a two-byte delay and a colour index. Flags of 0x09
                // give disposal 2 and a transparent index taken from `first[4]`.
                disposal = (first[1] >> 2) & 7u;
                transparent = (first[1] & 1) ? first[4] : -1;
            }
            // Application extensions before any frame (a loop count) belong
            // to the file, not to its first frame.
            if (label == 0xFF && gif.frames.empty() && !pending) {
                gif.headEnd = next;
            } else if (!pending) {
                pending = true;
                groupStart = at;
            }
            at = next;
            continue;
        }
        if (type != 0x2C || gif.frames.size() >= kLargestFrameCount) break;
        std::uint8_t descriptor[10];
        if (!w.Bytes(at, descriptor, sizeof descriptor)) break;
        Frame frame;
        frame.groupStart = pending ? groupStart : at;
        frame.imageStart = at;
        frame.left = Le16(descriptor + 1);
        frame.top = Le16(descriptor + 3);
        frame.width = Le16(descriptor + 5);
        frame.height = Le16(descriptor + 7);
        frame.interlaced = (descriptor[9] & 0x40) != 0;
        std::uint32_t data = at + 10;
        if (descriptor[9] & 0x80) {
            frame.localColours = 2u << (descriptor[9] & 7);
            frame.localTable = data;
            data += 3 * frame.localColours;
        }
        frame.disposal = disposal;
        frame.transparent = transparent;
        std::uint8_t codeSize = 0;
        // The code size is not used, but a file that ends before it has no image data, and the
        // frame is dropped.
        if (!w.Byte(data, codeSize)) break;
        const std::uint32_t end = w.SkipBlocks(data + 1);
        frame.complete = end != 0;
        // A frame cut off inside its data is kept, marked incomplete and reaching to the end of
        // the file. Nothing can follow it, so the walk stops.
        frame.end = end ? end : w.Length();
        gif.frames.push_back(frame);
        if (!end) break;
        at = end;
        // A graphic control extension applies to the next image only, so its values must not carry
        // over.
        pending = false;
        disposal = 0;
        transparent = -1;
    }
    return true;
}

void PageSizeOf(const GifStructure& gif, std::uint32_t& width, std::uint32_t& height) {
    width = gif.width;
    height = gif.height;
    // Only a side that is zero is replaced by the reach of the frames. With a zero screen width, a
    // frame at left 10 that is 100 wide gives 110. Without frames the side stays 0.
    if (width && height) return;
    std::uint32_t right = 0, bottom = 0;
    for (const Frame& frame : gif.frames) {
        right = frame.left + frame.width > right ? frame.left + frame.width : right;
        bottom = frame.top + frame.height > bottom ? frame.top + frame.height : bottom;
    }
    // A GIF screen is at most 65535 pixels each way; frames beyond are clipped.
    if (!width) width = right < 65535 ? right : 65535;
    if (!height) height = bottom < 65535 ? bottom : 65535;
}

}  // namespace tvx_gif
