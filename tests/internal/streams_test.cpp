/*
 * Puts two byte streams, one over a block of memory and one over a mapped file, through the same
 * calls: read, seek, write, resize, and the function table handed to plug-ins. Both clamp seeks to
 * the data and return short counts at its end. The file tests share a fixture that gives each test
 * a file of its own, prepared and read back with stdio. Where a stream has written, the file is
 * read back only after Close, because the stream keeps its length apart from the file's until
 * then.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/streams/mapped_file_stream.h"
#include "formats/streams/memory_stream.h"
#include "frame/progress_meter.h"

using namespace tvx;

TEST(MemoryStream, ReadSeekAndTheNullBufferQuery) {
    const char bytes[] = "0123456789";
    MemoryStream stream;
    stream.Set(bytes, 10);
    char out[16] = {};
    // The calls build on each other: four bytes are read here, so six are left for the null-buffer
    // queries and for the read of 100 that follows.
    EXPECT_EQ(4, stream.Read(out, 4));
    EXPECT_EQ(std::string("0123"), std::string(out, 4));
    EXPECT_EQ(6, stream.Read(nullptr, 100));  // bytes left, limited to the count...
    EXPECT_EQ(3, stream.Read(nullptr, 3));
    EXPECT_EQ(4, stream.Position());          // ...and no move
    EXPECT_EQ(6, stream.Read(out, 100));
    EXPECT_EQ(0, stream.Read(out, 1));
    EXPECT_EQ(0, stream.Read(out, -5));
    // The rows run in order on one stream, each starting where the last one ended. Origin 0 counts
    // from the start, 1 from the position, 2 from the end, and results are clamped to 0..10: from
    // 10, an offset of -100 gives 0. An unknown origin returns 0, which looks like a seek to the
    // start, so the position is checked separately afterwards.
    struct Seek {
        std::int32_t offset, origin, expected;
    } seeks[] = {{3, 0, 3}, {2, 1, 5}, {0, 1, 5}, {-1, 2, 9}, {100, 0, 10}, {-100, 1, 0}, {5, 2, 10}, {4, 3, 0}};
    for (const Seek& s : seeks) EXPECT_EQ(s.expected, stream.Seek(s.offset, s.origin)) << s.offset << "," << s.origin;
    EXPECT_EQ(10, stream.Position());  // origin 3 did not move
    // A memory stream is read-only: a write takes no bytes, and SetSize answers with the size that
    // still holds.
    EXPECT_EQ(0, stream.Write(bytes, 3));
    EXPECT_EQ(10, stream.SetSize(2));
    EXPECT_EQ(10, stream.Size());
}

// The size counts only when there is data behind it: a null block of 50 bytes is as empty as a
// block of size -1. Seeking to 2 in an empty stream is clamped to 0.
TEST(MemoryStream, NoDataOrANegativeSizeIsEmpty) {
    MemoryStream stream;
    char out[4];
    stream.Set(nullptr, 50);
    EXPECT_EQ(0, stream.Read(out, 4));
    stream.Set("abc", -1);
    EXPECT_EQ(0, stream.Size());
    EXPECT_EQ(0, stream.Seek(2, 0));
}

TEST(MemoryStream, FunctionsForPlugins) {
    const char bytes[] = "abcdef";
    MemoryStream stream;
    stream.Set(bytes, 6);
    ProgressMeter meter;
    // The table carries the stream and the meter beside the plain functions, because each function
    // gets its stream back as the last argument.
    StreamFunctions io = stream.Functions(&meter);
    char out[3] = {};
    EXPECT_EQ(&stream, io.stream);
    EXPECT_EQ(4, io.seek(4, 0, io.stream));
    // Three bytes are asked for at position 4 of 6, so only "ef" is left to read.
    EXPECT_EQ(2, io.read(out, 3, io.stream));
    EXPECT_EQ('e', out[0]);
    EXPECT_EQ(0, io.write(out, 1, io.stream));
    EXPECT_EQ(6, io.setSize(1, io.stream));
    EXPECT_EQ(0, io.spare(io.stream));
    EXPECT_EQ(&StageCallback, io.progress);
    EXPECT_EQ(&meter, io.meter);
}

namespace {

// Makes repeatable bytes in which neighbouring runs of 512 differ by one: byte 0 is 0, byte 1 is
// 131 and byte 512 is 1, as 512 * 131 leaves nothing in the low eight bits.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
    return bytes;
}

class MappedFile : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = std::string("tvx_stream_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        // A file left behind by an aborted run would upset the tests that expect none, such as
        // those opening with CreateNew.
        std::remove(name_.c_str());
    }
    // Runs after the test body has returned, so the streams declared there are already destroyed
    // when the file is removed.
    void TearDown() override { std::remove(name_.c_str()); }

    void WriteFile(const std::string& bytes) {
        std::FILE* file = std::fopen(name_.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        // An empty string still leaves an empty file behind, since opening with "wb" creates or
        // truncates it.
        if (!bytes.empty()) {
            EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), file));
        }
        std::fclose(file);
    }
    std::string ReadFile() const {
        std::string bytes;
        std::FILE* file = std::fopen(name_.c_str(), "rb");
        // A marker instead of an empty string, so that a missing file is not taken for an empty
        // one.
        if (!file) return "<missing>";
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
        return bytes;
    }
    MappedFileStream::OpenResult Open(MappedFileStream& stream, MappedFileStream::Disposition disposition,
                                      MappedFileStream::Access access) {
        return stream.Open(name_.c_str(), disposition, access);
    }

    std::string name_;
};

using Disposition = MappedFileStream::Disposition;
using Access = MappedFileStream::Access;
using OpenResult = MappedFileStream::OpenResult;

}  // namespace

// A missing file and an empty one fail alike for reading. The closed stream then answers even the
// null-buffer query with 0.
TEST_F(MappedFile, ReadOnlyNeedsAnExistingNonEmptyFile) {
    MappedFileStream stream;
    EXPECT_EQ(OpenResult::Failed, Open(stream, Disposition::OpenExisting, Access::Read));
    WriteFile("");
    EXPECT_EQ(OpenResult::Failed, Open(stream, Disposition::OpenExisting, Access::Read));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(0, stream.Read(nullptr, 5));
}

// An existing file gets a result of its own instead of the general failure, and its content stays.
// The same stream object can be opened again after the refusal.
TEST_F(MappedFile, CreateNewRefusesAnExistingFile) {
    WriteFile("keep");
    MappedFileStream stream;
    EXPECT_EQ(OpenResult::FileExists, Open(stream, Disposition::CreateNew, Access::ReadWrite));
    EXPECT_EQ("keep", ReadFile());
    EXPECT_EQ(OpenResult::Opened, Open(stream, Disposition::OpenAlways, Access::ReadWrite));
    EXPECT_EQ(4, stream.Length());  // open-always keeps what is there
}

TEST_F(MappedFile, ReadsAcrossWindows) {
    // Opened on a one-byte file just to learn the window size, from which the real file's size is
    // then worked out.
    MappedFileStream probe;
    WriteFile("x");
    ASSERT_EQ(OpenResult::Opened, Open(probe, Disposition::OpenExisting, Access::Read));
    const std::int32_t window = static_cast<std::int32_t>(probe.WindowSize());
    EXPECT_EQ(131072, window);
    probe.Close();

    // Two whole windows and a partial third: 2 * 131072 + 1000 = 263144 bytes.
    const std::string bytes = Pattern(2 * window + 1000);
    WriteFile(bytes);
    MappedFileStream stream;
    ASSERT_EQ(OpenResult::Opened, Open(stream, Disposition::OpenExisting, Access::Read));
    EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), stream.Length());
    std::string read;
    // 5003 does not divide the window, so reads straddle its edges: the 27th covers bytes 130078
    // to 135080, across the edge at 131072.
    std::vector<char> chunk(5003);
    std::int32_t n;
    while ((n = stream.Read(chunk.data(), static_cast<std::int32_t>(chunk.size()))) > 0) read.append(chunk.data(), n);
    EXPECT_TRUE(read == bytes);
    EXPECT_TRUE(stream.IsOpen());  // reaching the end does not close it

    char pair[4];
    // Two bytes on either side of the first window edge, fetched by one read.
    EXPECT_EQ(window - 2, stream.Seek(window - 2, 0));
    ASSERT_EQ(4, stream.Read(pair, 4));
    EXPECT_EQ(bytes.substr(window - 2, 4), std::string(pair, 4));
    EXPECT_EQ(stream.Length() - 3, stream.Seek(-3, 2));
    EXPECT_EQ(3, stream.Read(nullptr, 10));  // the bytes left, without moving
    EXPECT_EQ(stream.Length() - 3, stream.Position());

    std::int32_t size = 0;
    // Head gives the first window whatever the position was, with its size, and leaves the stream
    // at 0.
    const std::uint8_t* head = stream.Head(&size);
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(window, size);
    EXPECT_EQ(bytes.substr(0, 16), std::string(reinterpret_cast<const char*>(head), 16));
    EXPECT_EQ(0, stream.Position());
}

TEST_F(MappedFile, ReadOnlyStreamNeitherWritesNorResizes) {
    WriteFile("abcdef");
    MappedFileStream stream;
    ASSERT_EQ(OpenResult::Opened, Open(stream, Disposition::OpenExisting, Access::Read));
    EXPECT_EQ(0, stream.Write("xy", 2));
    EXPECT_EQ(6, stream.SetSize(2));
    EXPECT_EQ(6, stream.Seek(100, 0));
    EXPECT_EQ(0, stream.Seek(1, 3));
    EXPECT_EQ(6, stream.Position());
    stream.Close();
    EXPECT_EQ("abcdef", ReadFile());
}

// With a length of exactly two windows, the end of the data falls on a window edge, where no
// further window has bytes to offer. Reading there must give 0, and the stream must stay usable.
TEST_F(MappedFile, EndOfAFileOfWholeWindows) {
    const std::string bytes = Pattern(2 * 131072);
    WriteFile(bytes);
    MappedFileStream stream;
    ASSERT_EQ(OpenResult::Opened, Open(stream, Disposition::OpenExisting, Access::Read));
    // Ten bytes more than the file holds, so that a single read runs into the end.
    std::vector<char> all(bytes.size() + 10);
    EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), stream.Read(all.data(), static_cast<std::int32_t>(all.size())));
    EXPECT_EQ(0, stream.Read(all.data(), 1));
    EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), stream.Seek(0, 1));
    EXPECT_TRUE(stream.IsOpen());
    char last = 0;
    stream.Seek(-1, 2);
    ASSERT_EQ(1, stream.Read(&last, 1));
    EXPECT_EQ(bytes.back(), last);
}

TEST_F(MappedFile, WritesGrowTheMappingAndTheLengthIsAppliedAtClose) {
    MappedFileStream stream;
    ASSERT_EQ(OpenResult::Opened, Open(stream, Disposition::CreateAlways, Access::ReadWrite));
    const std::int32_t window = static_cast<std::int32_t>(stream.WindowSize());
    EXPECT_EQ(0, stream.Length());
    // Mirrors what the file should hold; each write below is repeated on this string.
    std::string expected = Pattern(window);
    // Exactly to the end of the first mapping, then past it.
    EXPECT_EQ(window, stream.Write(expected.data(), window));
    EXPECT_EQ(window, stream.Position());
    EXPECT_EQ(10, stream.Write("0123456789", 10));
    expected += "0123456789";
    EXPECT_EQ(window + 10, stream.Length());
    // Overwrite across the window boundary.
    EXPECT_EQ(window - 5, stream.Seek(window - 5, 0));
    // Five bytes go before the window edge and three after it. They end at window + 3, inside the
    // data, so the length stays window + 10.
    EXPECT_EQ(8, stream.Write("ABCDEFGH", 8));
    expected.replace(window - 5, 8, "ABCDEFGH");
    EXPECT_EQ(window + 10, stream.Length());
    // The stream can read back what it wrote.
    char back[8];
    stream.Seek(window - 5, 0);
    ASSERT_EQ(8, stream.Read(back, 8));
    EXPECT_EQ("ABCDEFGH", std::string(back, 8));
    // The length is kept apart: cut it, and the file follows at close.
    EXPECT_EQ(window + 3, stream.SetSize(window + 3));
    EXPECT_EQ(window + 3, stream.Seek(0, 2));
    stream.Close();
    // The cut falls right after the overwritten bytes, so the file ends in "FGH".
    expected.resize(static_cast<std::size_t>(window) + 3);
    EXPECT_TRUE(ReadFile() == expected);
}

TEST_F(MappedFile, LengthBeyondTheMappingReadsZerosAndExtendsTheFile) {
    MappedFileStream stream;
    ASSERT_EQ(OpenResult::Opened, Open(stream, Disposition::CreateNew, Access::ReadWrite));
    const std::int32_t window = static_cast<std::int32_t>(stream.WindowSize());
    EXPECT_EQ(3, stream.Write("abc", 3));
    // Three windows and 17 bytes, 393233 in all, of which only the first three have been written.
    const std::int32_t length = 3 * window + 17;
    EXPECT_EQ(length, stream.SetSize(length));
    EXPECT_EQ(length - 2, stream.Seek(-2, 2));
    char tail[4] = {'x', 'x', 'x', 'x'};
    // Four bytes are asked for two bytes before the end, so only two come back. They overwrite the
    // x's with zeros and leave the position at the end for the write below.
    EXPECT_EQ(2, stream.Read(tail, 4));
    EXPECT_EQ(std::string(2, '\0'), std::string(tail, 2));
    EXPECT_EQ(1, stream.Write("!", 1));  // at the end: the stream grows by one
    EXPECT_EQ(length + 1, stream.Length());
    stream.Close();
    std::string file = ReadFile();
    ASSERT_EQ(static_cast<std::size_t>(length) + 1, file.size());
    EXPECT_EQ("abc", file.substr(0, 3));
    EXPECT_EQ(std::string(static_cast<std::size_t>(length) - 3, '\0'), file.substr(3, static_cast<std::size_t>(length) - 3));
    EXPECT_EQ('!', file.back());
}

TEST_F(MappedFile, FunctionsForPlugins) {
    WriteFile("hello");
    MappedFileStream stream;
    ASSERT_EQ(OpenResult::Opened, Open(stream, Disposition::OpenExisting, Access::ReadWrite));
    ProgressMeter meter;
    StreamFunctions io = stream.Functions(&meter);
    EXPECT_EQ(&stream, io.stream);
    EXPECT_EQ(5, io.seek(0, 2, io.stream));
    EXPECT_EQ(6, io.write(" world", 6, io.stream));
    // The file holds "hello world", 11 bytes, by now; the cut to 8 leaves "hello wo".
    EXPECT_EQ(8, io.setSize(8, io.stream));
    EXPECT_EQ(2, io.seek(2, 0, io.stream));
    char out[3] = {};
    EXPECT_EQ(3, io.read(out, 3, io.stream));
    EXPECT_EQ("llo", std::string(out, 3));
    EXPECT_EQ(0, io.spare(io.stream));
    EXPECT_EQ(&StageCallback, io.progress);
    EXPECT_EQ(&meter, io.meter);
    stream.Close();
    EXPECT_EQ("hello wo", ReadFile());
}

#ifdef _WIN32
// While a stream has the file open, others may read it but not write it.
TEST_F(MappedFile, OpenFileIsSharedForReadingOnly) {
    WriteFile("shared");
    MappedFileStream reader, other;
    ASSERT_EQ(OpenResult::Opened, Open(reader, Disposition::OpenExisting, Access::Read));
    // The refusal leaves the second stream free to try again, this time for reading.
    EXPECT_EQ(OpenResult::Failed, Open(other, Disposition::OpenExisting, Access::ReadWrite));
    EXPECT_EQ(OpenResult::Opened, Open(other, Disposition::OpenExisting, Access::Read));
}
#endif
