// The stream of temporary files against a model: a byte vector that takes
// the same writes, seeks, length changes and reads, small ones through the
// buffer and large ones past it; the closed file must equal the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "formats/streams/disk_file_stream.h"
#include "page_builders.h"

using tvx::DiskFileStream;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The model of a stream: its bytes (the logical length) and position.
struct Model {
    std::vector<std::uint8_t> bytes;
    std::int32_t position = 0;

    // Grows the bytes only when the write passes the end: at position 8 of 10 bytes, writing 5
    // overwrites two and leaves a length of 13.
    void Write(const std::uint8_t* data, std::int32_t count) {
        if (static_cast<std::size_t>(position) + count > bytes.size()) bytes.resize(position + count, 0);
        std::memcpy(bytes.data() + position, data, static_cast<std::size_t>(count));
        position += count;
    }
    // Near the end it returns what is left, and the position moves by that much, not by the count
    // asked for.
    std::vector<std::uint8_t> Read(std::int32_t count) {
        const std::int32_t n = std::min<std::int32_t>(count, static_cast<std::int32_t>(bytes.size()) - position);
        std::vector<std::uint8_t> out(bytes.begin() + position, bytes.begin() + position + std::max(n, 0));
        position += std::max(n, 0);
        return out;
    }
};

TEST(DiskFileStream, RandomOperationsMatchAModel) {
    tvxtest::TempFolder folder;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        tvxtest::Lcg rng(seed);
        // Every other run starts from a file with content.
        std::vector<std::uint8_t> start(seed % 2 ? 0 : 100000 + rng.Below(50000));
        // Runs with an odd seed start empty, the others with 100000 bytes or more, so that old
        // content already exceeds what a few small reads cover.
        for (auto& b : start) b = static_cast<std::uint8_t>(rng.Next());
        // The file is written even when it has no content, because opening a missing file fails.
        const std::string path = folder.Write("stream.bin", start);
        Model model;
        model.bytes = start;
        DiskFileStream stream;
        ASSERT_EQ(tvx::kOk, stream.Open(path.c_str()));
        for (int step = 0; step < 300; ++step) {
            // Of ten values four write, three read, two seek and one sets the length.
            const std::uint32_t what = rng.Below(10);
            const std::int32_t length = static_cast<std::int32_t>(model.bytes.size());
            if (what < 4) {
                // Mostly small writes, now and then one past the buffer.
                const std::int32_t count = static_cast<std::int32_t>(
                    rng.Below(6) ? rng.Below(3000) + 1 : DiskFileStream::kBufferSize + rng.Below(70000));
                std::vector<std::uint8_t> data(static_cast<std::size_t>(count));
                for (auto& b : data) b = static_cast<std::uint8_t>(rng.Next());
                ASSERT_EQ(count, stream.Write(data.data(), count));
                model.Write(data.data(), count);
            } else if (what < 7) {
                const std::int32_t count = static_cast<std::int32_t>(
                    rng.Below(5) ? rng.Below(5000) : DiskFileStream::kBufferSize + rng.Below(70000));
                // The extra byte keeps the pointer non-null when count is 0. A null buffer has a
                // meaning of its own, tested further down.
                std::vector<std::uint8_t> got(static_cast<std::size_t>(count) + 1);
                const std::vector<std::uint8_t> expected = model.Read(count);
                ASSERT_EQ(static_cast<std::int32_t>(expected.size()), stream.Read(got.data(), count));
                got.resize(expected.size());
                ASSERT_EQ(expected, got) << "step " << step;
            } else if (what < 9) {
                const std::int32_t origin = static_cast<std::int32_t>(rng.Below(3));
                // Reaches past both ends on purpose: with length 100 the offset runs from -50 to
                // 151. The stream has to clamp the target to 0 and the length just as the model
                // does.
                const std::int32_t offset = static_cast<std::int32_t>(rng.Below(2 * length + 2)) - length / 2;
                const std::int64_t base = origin == 0 ? 0 : origin == 1 ? model.position : length;
                model.position = static_cast<std::int32_t>(std::clamp<std::int64_t>(base + offset, 0, length));
                ASSERT_EQ(model.position, stream.Seek(offset, origin));
            } else {
                // A new length, shorter or longer; bytes added read as 0.
                const std::int32_t wanted =
                    static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(length) + 5000));
                ASSERT_EQ(wanted, stream.SetSize(wanted));
                model.bytes.resize(static_cast<std::size_t>(wanted), 0);
                if (model.position > wanted) model.position = wanted;
                // Puts the stream where the model stands, so the checks below do not depend on the
                // position SetSize itself leaves behind.
                stream.Seek(model.position, 0);
            }
            ASSERT_EQ(static_cast<std::int32_t>(model.bytes.size()), stream.Length());
            ASSERT_EQ(model.position, stream.Position());
        }
        // Closed before the file is read back, since the last writes may still be in the stream's
        // buffer.
        ASSERT_TRUE(stream.Close());
        EXPECT_EQ(model.bytes, FileBytes(path));
    }
}

TEST(DiskFileStream, HeadReadsTheFirstBytesAndRewinds) {
    tvxtest::TempFolder folder;
    // Ten bytes more than the buffer, so that Head has to stop at the buffer size and not at the
    // end of the file.
    std::vector<std::uint8_t> bytes(DiskFileStream::kBufferSize + 10);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::string path = folder.Write("head.bin", bytes);
    DiskFileStream stream;
    ASSERT_EQ(tvx::kOk, stream.Open(path.c_str()));
    // Moves away from the start first; otherwise the position of 0 checked below would not show
    // that Head rewinds.
    stream.Seek(100, 0);
    std::int32_t size = 0;
    const std::uint8_t* head = stream.Head(&size);
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(DiskFileStream::kBufferSize, size);
    EXPECT_EQ(0, std::memcmp(head, bytes.data(), static_cast<std::size_t>(size)));
    EXPECT_EQ(0, stream.Position());
    // A read with no buffer answers what is left, without moving.
    EXPECT_EQ(5, stream.Read(nullptr, 5));
    // Three bytes before the end (origin 2), so asking for 9 answers 3.
    stream.Seek(-3, 2);
    EXPECT_EQ(3, stream.Read(nullptr, 9));
    // Writing from a null pointer stores nothing and answers 0, as does a seek with an origin
    // other than 0, 1 or 2.
    EXPECT_EQ(0, stream.Write(nullptr, 4));
    EXPECT_EQ(0, stream.Seek(1, 3));
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(tvx::FileOpenFailed, stream.Open(folder.PathOf("missing").c_str()));
}

}  // namespace
