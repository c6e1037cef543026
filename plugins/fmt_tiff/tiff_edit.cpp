// Editing the pages of a TIFF file in the host's stream: inserting, deleting
// and moving pages by rebuilding the directory chain, without decoding a
// page. Each page kept is a tree of directories (its own, and those it
// points to: sub-images, EXIF, GPS) whose blocks (directories, value arrays,
// strips and tiles, old JPEG streams) are found from the entries. The
// blocks still used are slid towards the start of the file in file order,
// closing the gaps that deleted pages and dead space leave, so that no block
// is ever written over before it has been moved; an inserted page's blocks
// follow at the end. Then every directory, and every array of offsets, is
// written again at its new place with the offsets it holds moved along.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "tiff_internal.h"
#include "tiff_plugin.h"

namespace tvx_tiff {

namespace {

constexpr int kFromFile = 0;
constexpr int kFromInserted = 1;
// Bounds on what one page may hold, against hostile files.
constexpr std::size_t kLargestDirectories = 64;  // of one page's tree
constexpr int kLargestDepth = 4;
constexpr std::uint64_t kLargestArray = 1u << 22;  // offsets in one entry
constexpr std::size_t kLargestBlocks = 1u << 23;    // of the whole file
// Bytes moved per read and write.
constexpr std::size_t kCopyPiece = 1u << 16;

// TIFF tags whose values are offsets.
constexpr std::uint16_t kStripOffsets = 273, kStripByteCounts = 279;
constexpr std::uint16_t kTileOffsets = 324, kTileByteCounts = 325;
constexpr std::uint16_t kJpegStream = 513, kJpegStreamLength = 514;
constexpr std::uint16_t kFreeOffsets = 288, kFreeByteCounts = 289;
constexpr std::uint16_t kSubIfds = 330, kGlobalParameters = 400, kExif = 34665, kGps = 34853, kInterop = 40965;
// Old JPEG's tables: offsets to blocks whose lengths only their contents tell.
constexpr std::uint16_t kJpegQTables = 519, kJpegDcTables = 520, kJpegAcTables = 521;

enum class Kind : std::uint8_t {
    Plain,     // the value in the entry, kept as it is
    Blob,      // values at an offset, kept as they are
    Pointers,  // offsets to data or to directories
    Dropped,   // left out of the rebuilt directory
};

struct Field {
    Kind kind = Kind::Plain;
    bool outOfLine = false;
    std::uint64_t valueOffset = 0;
    std::vector<std::uint64_t> values;  // the offsets as stored
    std::vector<std::uint64_t> lengths;  // data: the bytes at each offset (0: none)
    std::vector<int> nodes;              // directories: the node of each offset (-1 for 0)
};

struct Node {
    Directory directory;
    std::vector<Field> fields;  // one per entry
    int next = -1;              // a directory pointed to: the next in its own chain
};

struct Tree {
    int source = kFromFile;
    std::vector<Node> nodes;  // nodes[0] is the page's directory
};

struct Block {
    std::uint64_t start;
    std::uint64_t length;
    bool rewritten;  // written again after the move (directories, arrays of offsets)
};

bool IsDirectoryPointer(const Entry& entry) {
    return entry.tag == kSubIfds || entry.tag == kGlobalParameters || entry.tag == kExif || entry.tag == kGps ||
           entry.tag == kInterop || entry.type == kTypeIfd || entry.type == kTypeIfd8;
}

const Entry* FindEntry(const Directory& directory, std::uint16_t tag) {
    for (const Entry& entry : directory.entries)
        if (entry.tag == tag) return &entry;
    return nullptr;
}

// Reads the trees of pages and collects their blocks; every failure refuses
// the edit.
class Parser {
public:
    Parser(const ByteSource& source, const FileHeader& header, std::vector<Block>& blocks)
        : source_(source), header_(header), blocks_(blocks) {}

    bool Parse(std::uint64_t offset, Tree& tree) {
        seen_.clear();
        return ParseNode(offset, tree, 0) == 0;
    }

private:
    bool AddBlock(std::uint64_t start, std::uint64_t length, bool rewritten) {
        if (length == 0) return true;
        if (start > source_.Length() || length > source_.Length() - start || blocks_.size() >= kLargestBlocks)
            return false;
        blocks_.push_back(Block{start, length, rewritten});
        return true;
    }

    // Offsets to data of the given lengths (strips, tiles, a JPEG stream).
    bool DataPointers(const Entry& entry, const Entry* lengths, Field& field) {
        if (!lengths || !ReadIntegers(source_, header_, entry, kLargestArray, field.values)) return false;
        if (entry.tag == kJpegStream) {
            if (field.values.size() != 1) return false;
            std::vector<std::uint64_t> length;
            if (!ReadIntegers(source_, header_, *lengths, 1, length) || length.size() != 1) return false;
            field.lengths = length;
        } else if (!ReadIntegers(source_, header_, *lengths, kLargestArray, field.lengths) ||
                   field.lengths.size() != field.values.size()) {
            return false;
        }
        for (std::size_t i = 0; i < field.values.size(); ++i)
            if (!AddBlock(field.values[i], field.lengths[i], false)) return false;
        return true;
    }

    // The node's index, or -1 to refuse.
    int ParseNode(std::uint64_t offset, Tree& tree, int depth) {
        if (tree.nodes.size() >= kLargestDirectories || depth > kLargestDepth || !seen_.insert(offset).second)
            return -1;
        const int index = static_cast<int>(tree.nodes.size());
        tree.nodes.emplace_back();
        Directory directory;
        if (!ReadDirectory(source_, header_, offset, directory)) return -1;
        if (!AddBlock(offset, directory.Size(header_), true)) return -1;
        std::vector<Field> fields(directory.entries.size());
        for (std::size_t i = 0; i < directory.entries.size(); ++i) {
            const Entry& entry = directory.entries[i];
            Field& field = fields[i];
            std::uint64_t bytes = 0;
            if (!ValueBytes(entry, bytes)) return -1;  // a type whose size is unknown
            field.outOfLine = !IsInline(header_, bytes);
            field.valueOffset = field.outOfLine ? FieldOffset(header_, entry) : 0;
            if (entry.tag == kJpegQTables || entry.tag == kJpegDcTables || entry.tag == kJpegAcTables) return -1;
            if (entry.tag == kFreeOffsets || entry.tag == kFreeByteCounts) {
                field.kind = Kind::Dropped;  // free space means nothing after the rebuild
                continue;
            }
            const bool data = entry.tag == kStripOffsets || entry.tag == kTileOffsets || entry.tag == kJpegStream;
            if (data || IsDirectoryPointer(entry)) {
                field.kind = Kind::Pointers;
                if (field.outOfLine && !AddBlock(field.valueOffset, bytes, true)) return -1;
                if (data) {
                    const std::uint16_t lengthTag = entry.tag == kStripOffsets ? kStripByteCounts
                                                    : entry.tag == kTileOffsets ? kTileByteCounts
                                                                                : kJpegStreamLength;
                    if (!DataPointers(entry, FindEntry(directory, lengthTag), field)) return -1;
                } else {
                    if (!ReadIntegers(source_, header_, entry, kLargestDirectories, field.values)) return -1;
                    for (std::uint64_t value : field.values) {
                        const int child = value ? ParseNode(value, tree, depth + 1) : -1;
                        if (value && child < 0) return -1;
                        field.nodes.push_back(child);
                    }
                }
            } else if (field.outOfLine) {
                field.kind = Kind::Blob;
                if (!AddBlock(field.valueOffset, bytes, false)) return -1;
            }
        }
        // A directory pointed to may start a chain of its own.
        int next = -1;
        if (depth > 0 && directory.next != 0 && (next = ParseNode(directory.next, tree, depth)) < 0) return -1;
        Node& node = tree.nodes[static_cast<std::size_t>(index)];
        node.directory = std::move(directory);
        node.fields = std::move(fields);
        node.next = next;
        return index;
    }

    const ByteSource& source_;
    const FileHeader& header_;
    std::vector<Block>& blocks_;
    std::unordered_set<std::uint64_t> seen_;
};

// A run of bytes that moves as one: blocks that overlap (shared data) move
// together.
struct Extent {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t newStart;
    bool rewritten;
};

// Where every block of the file and of the inserted page goes.
class Layout {
public:
    // False when a block that is written again overlaps another one.
    bool Build(std::vector<Block>& fileBlocks, std::vector<Block>& insertedBlocks) {
        if (!Merge(fileBlocks, extents_[kFromFile]) || !Merge(insertedBlocks, extents_[kFromInserted])) return false;
        std::uint64_t cursor = 0;
        // The file's blocks slide down in order, keeping the parity of their
        // offsets (word-aligned stays word-aligned), so that each one lands
        // at or before where it was.
        for (Extent& extent : extents_[kFromFile]) {
            extent.newStart = cursor + ((extent.start ^ cursor) & 1u);
            cursor = extent.newStart + (extent.end - extent.start);
        }
        for (Extent& extent : extents_[kFromInserted]) {
            cursor += cursor & 1u;
            extent.newStart = cursor;
            cursor += extent.end - extent.start;
        }
        end_ = cursor;
        return end_ <= 0x7FFFFFFFu;
    }

    bool Map(int source, std::uint64_t offset, std::uint64_t& moved) const {
        const std::vector<Extent>& extents = extents_[source];
        auto it = std::upper_bound(extents.begin(), extents.end(), offset,
                                   [](std::uint64_t value, const Extent& e) { return value < e.start; });
        if (it == extents.begin()) return false;
        --it;
        if (offset >= it->end) return false;
        moved = offset - it->start + it->newStart;
        return true;
    }

    const std::vector<Extent>& Extents(int source) const { return extents_[source]; }
    std::uint64_t End() const { return end_; }

private:
    static bool Merge(std::vector<Block>& blocks, std::vector<Extent>& extents) {
        std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
            return a.start != b.start ? a.start < b.start : a.length > b.length;
        });
        for (const Block& block : blocks) {
            const std::uint64_t end = block.start + block.length;
            if (!extents.empty() && block.start < extents.back().end) {
                if (block.rewritten || extents.back().rewritten) return false;
                extents.back().end = std::max(extents.back().end, end);
            } else {
                extents.push_back(Extent{block.start, end, 0, block.rewritten});
            }
        }
        return true;
    }

    std::vector<Extent> extents_[2];
    std::uint64_t end_ = 0;
};

// Positioned reads and writes on the host's stream.
class Editor {
public:
    Editor(const tvxkit::Stream& stream, const FileHeader& header) : file_(stream), header_(header) {}

    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
        return file_.Seek(offset, SEEK_SET) == offset && file_.Read(buffer, count) == count;
    }
    bool WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) {
        return file_.Seek(offset, SEEK_SET) == offset && file_.Write(buffer, count) == count;
    }
    // Moves bytes to a lower offset, front to back.
    bool MoveDown(std::uint64_t from, std::uint64_t to, std::uint64_t count) {
        for (std::uint64_t done = 0; done < count;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kCopyPiece));
            if (!ReadAt(from + done, buffer_, piece) || !WriteAt(to + done, buffer_, piece)) return false;
            done += piece;
        }
        return true;
    }

    void PutOffset(std::uint8_t* p, std::uint64_t value) const {
        if (header_.bigTiff) header_.order.Put64(p, value);
        else header_.order.Put32(p, static_cast<std::uint32_t>(value));
    }

private:
    HostFile file_;
    const FileHeader& header_;
    std::uint8_t buffer_[kCopyPiece];
};

// Stores `values` in the entry's type; false when one does not fit it.
bool EncodeValues(const FileHeader& header, const Entry& entry, const std::vector<std::uint64_t>& values,
                  std::vector<std::uint8_t>& bytes) {
    const std::uint32_t size = TypeSize(entry.type);
    bytes.assign(values.size() * size, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint8_t* p = bytes.data() + i * size;
        if (size == 2) {
            if (values[i] > 0xFFFFu) return false;
            header.order.Put16(p, static_cast<std::uint16_t>(values[i]));
        } else if (size == 4) {
            if (values[i] > 0xFFFFFFFFu) return false;
            header.order.Put32(p, static_cast<std::uint32_t>(values[i]));
        } else {
            header.order.Put64(p, values[i]);
        }
    }
    return true;
}

// Writes a node's directory, and its arrays of offsets, at their new places.
bool WriteNode(Editor& editor, const FileHeader& header, const Layout& layout, const Tree& tree, const Node& node,
               std::uint64_t next) {
    std::uint64_t at = 0;
    if (!layout.Map(tree.source, node.directory.offset, at)) return false;
    std::size_t kept = 0;
    for (const Field& field : node.fields) kept += field.kind != Kind::Dropped;
    std::vector<std::uint8_t> bytes(header.CountBytes() + header.EntryBytes() * kept + header.OffsetBytes());
    std::uint8_t* p = bytes.data();
    if (header.bigTiff) header.order.Put64(p, kept);
    else header.order.Put16(p, static_cast<std::uint16_t>(kept));
    p += header.CountBytes();
    std::vector<std::uint8_t> encoded;
    std::vector<std::uint64_t> moved;
    for (std::size_t i = 0; i < node.fields.size(); ++i) {
        const Field& field = node.fields[i];
        const Entry& entry = node.directory.entries[i];
        if (field.kind == Kind::Dropped) continue;
        header.order.Put16(p, entry.tag);
        header.order.Put16(p + 2, entry.type);
        std::uint8_t* value = p + (header.bigTiff ? 12 : 8);
        if (header.bigTiff) header.order.Put64(p + 4, entry.count);
        else header.order.Put32(p + 4, static_cast<std::uint32_t>(entry.count));
        p += header.EntryBytes();
        std::uint64_t valueAt = 0;
        if (field.outOfLine && !layout.Map(tree.source, field.valueOffset, valueAt)) return false;
        if (field.kind == Kind::Plain) {
            std::memcpy(value, entry.field, header.OffsetBytes());
            continue;
        }
        if (field.kind == Kind::Blob) {
            editor.PutOffset(value, valueAt);
            continue;
        }
        // Offsets: to directories of the tree, or to data (0 where there is none).
        moved.assign(field.values.size(), 0);
        for (std::size_t k = 0; k < field.values.size(); ++k) {
            if (!field.nodes.empty()) {
                const int child = field.nodes[k];
                if (child >= 0 && !layout.Map(tree.source, tree.nodes[static_cast<std::size_t>(child)].directory.offset,
                                              moved[k]))
                    return false;
            } else if (field.lengths[k] > 0 && !layout.Map(tree.source, field.values[k], moved[k])) {
                return false;
            }
        }
        if (!EncodeValues(header, entry, moved, encoded)) return false;
        if (!field.outOfLine) {
            if (!encoded.empty()) std::memcpy(value, encoded.data(), encoded.size());
            continue;
        }
        editor.PutOffset(value, valueAt);
        // An array whose offsets did not change was moved whole already.
        if (moved != field.values && !editor.WriteAt(valueAt, encoded.data(), encoded.size())) return false;
    }
    editor.PutOffset(p, next);
    return editor.WriteAt(at, bytes.data(), bytes.size());
}

std::uint64_t NewOffsetOf(const Layout& layout, const Tree& tree, int node) {
    std::uint64_t at = 0;
    layout.Map(tree.source, tree.nodes[static_cast<std::size_t>(node)].directory.offset, at);
    return at;
}

// After an edit the stream holds another file: what was read of it goes.
void Forget(Instance& instance) {
    instance.tiff.Close();
    instance.file.reset();
    instance.currentPage = -1;
    instance.structureKnown = false;
    instance.pages.clear();
    instance.shapes.clear();
    instance.shapeKnown.clear();
}

}  // namespace

std::int32_t RebuildFile(Instance& instance, const std::vector<PageOrigin>& order,
                         const std::vector<std::uint8_t>* inserted) {
    const FileHeader& header = instance.header;
    StreamSource fileSource(instance.stream);
    std::vector<Block> blocks[2];
    blocks[kFromFile].push_back(Block{0, header.Size(), true});
    std::vector<Tree> trees(order.size());
    Parser fileParser(fileSource, header, blocks[kFromFile]);

    // The inserted page: the one directory of a file in memory.
    MemorySource insertedSource(inserted ? inserted->data() : nullptr, inserted ? inserted->size() : 0);
    FileHeader insertedHeader;
    if (inserted && (!ReadFileHeader(insertedSource, insertedHeader) || insertedHeader.bigTiff != header.bigTiff ||
                     insertedHeader.order.big != header.order.big))
        return TVX_FMT_FAILED_GENERIC;
    Parser insertedParser(insertedSource, insertedHeader, blocks[kFromInserted]);

    for (std::size_t i = 0; i < order.size(); ++i) {
        Tree& tree = trees[i];
        if (order[i].inserted) {
            tree.source = kFromInserted;
            if (!inserted || !insertedParser.Parse(insertedHeader.firstIfd, tree)) return TVX_FMT_FAILED_GENERIC;
        } else if (order[i].index >= instance.pages.size() || !fileParser.Parse(instance.pages[order[i].index], tree)) {
            // A page whose structure cannot be followed cannot be moved.
            return TVX_FMT_BAD_DATA;
        }
    }
    Layout layout;
    if (!layout.Build(blocks[kFromFile], blocks[kFromInserted])) return TVX_FMT_BAD_DATA;

    std::size_t directories = 0;
    for (const Tree& tree : trees) directories += tree.nodes.size();
    const std::vector<Extent>& fileExtents = layout.Extents(kFromFile);
    const std::vector<Extent>& insertedExtents = layout.Extents(kFromInserted);
    tvxkit::BandProgress progress(instance.stream, 64);
    if (!progress.Start(static_cast<std::uint32_t>(fileExtents.size() + insertedExtents.size() + directories)))
        return TVX_FMT_FAILED_GENERIC;

    std::unique_ptr<Editor> editor(new Editor(instance.stream, header));
    for (const Extent& extent : fileExtents) {
        if (extent.newStart != extent.start && !editor->MoveDown(extent.start, extent.newStart, extent.end - extent.start))
            return TVX_FMT_FAILED_GENERIC;
        if (!progress.Advance()) return TVX_FMT_FAILED_GENERIC;
    }
    for (const Extent& extent : insertedExtents) {
        if (!editor->WriteAt(extent.newStart, inserted->data() + extent.start,
                             static_cast<std::size_t>(extent.end - extent.start)))
            return TVX_FMT_FAILED_GENERIC;
        if (!progress.Advance()) return TVX_FMT_FAILED_GENERIC;
    }
    for (std::size_t i = 0; i < trees.size(); ++i) {
        const Tree& tree = trees[i];
        for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
            const Node& node = tree.nodes[n];
            // Pages chain in the new order; a directory pointed to keeps its own chain.
            const std::uint64_t next = n == 0   ? (i + 1 < trees.size() ? NewOffsetOf(layout, trees[i + 1], 0) : 0)
                                       : node.next >= 0 ? NewOffsetOf(layout, tree, node.next)
                                                        : 0;
            if (!WriteNode(*editor, header, layout, tree, node, next)) return TVX_FMT_FAILED_GENERIC;
            if (!progress.Advance()) return TVX_FMT_FAILED_GENERIC;
        }
    }
    std::uint8_t first[8];
    editor->PutOffset(first, NewOffsetOf(layout, trees[0], 0));
    if (!editor->WriteAt(header.bigTiff ? 8 : 4, first, header.OffsetBytes())) return TVX_FMT_FAILED_GENERIC;
    const auto end = static_cast<std::int32_t>(layout.End());
    if (instance.stream.SetSize(end) != end) return TVX_FMT_FAILED_GENERIC;
    return progress.Finish() ? 0 : TVX_FMT_FAILED_GENERIC;
}

std::int32_t InsertPage(Instance& instance, std::int32_t position, const WriteSettings& settings,
                        const SourcePage& page) {
    const auto count = static_cast<std::int32_t>(instance.pages.size());
    if (position < 0 || position > count) return TVX_FMT_BAD_PAGE;
    if (instance.pages.size() >= kLargestPageCount) return TVX_FMT_BAD_DATA;
    std::vector<std::uint8_t> bytes;
    // The encoding reports the progress; moving the page in is quick.
    std::int32_t result = EncodeIntoMemory(settings, page, instance.header, instance.stream, bytes);
    if (result != 0) return result;
    std::vector<PageOrigin> order;
    for (std::int32_t i = 0; i <= count; ++i) {
        if (i == position) order.push_back(PageOrigin{true, 0});
        if (i < count) order.push_back(PageOrigin{false, static_cast<std::size_t>(i)});
    }
    const TVX_StreamFunctions lent = instance.stream.Functions();
    TVX_StreamFunctions quiet = lent;
    quiet.progress = nullptr;
    instance.stream.Lend(quiet);
    result = RebuildFile(instance, order, &bytes);
    instance.stream.Lend(lent);
    Forget(instance);
    return result;
}

std::int32_t TVX_CALL InsertEncodePage(TVX_FormatInterface handle, std::int32_t position, TVX_FieldList* fields,
                                       std::int32_t width, std::int32_t height, const void* bits,
                                       const void* colourTable, std::uint32_t colourCount) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        WriteSettings settings;
        if (!SettingsOf(fields, settings)) return TVX_FMT_BAD_DATA;
        if (instance->savedFormat != -1) settings.format = instance->savedFormat;
        SourcePage page;
        if (!SourceOf(settings.format, width, height, bits, colourTable, colourCount, page)) return TVX_FMT_BAD_DATA;
        const std::int32_t structure = ReadStructure(*instance);
        if (TVX_FMT_FAILED(structure)) return structure;
        return InsertPage(*instance, position, settings, page);
    });
}

std::int32_t TVX_CALL DeletePage(TVX_FormatInterface handle, std::int32_t page) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        const std::int32_t structure = ReadStructure(*instance);
        if (TVX_FMT_FAILED(structure)) return structure;
        const auto count = static_cast<std::int32_t>(instance->pages.size());
        if (page < 0 || page >= count) return TVX_FMT_BAD_PAGE;
        if (count == 1) return TVX_FMT_BAD_DATA;  // a TIFF file holds at least one page
        std::vector<PageOrigin> order;
        for (std::int32_t i = 0; i < count; ++i)
            if (i != page) order.push_back(PageOrigin{false, static_cast<std::size_t>(i)});
        const std::int32_t result = RebuildFile(*instance, order, nullptr);
        Forget(*instance);
        return result == 0 ? count - 1 : result;
    });
}

std::int32_t TVX_CALL MovePage(TVX_FormatInterface handle, std::int32_t from, std::int32_t to) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        const std::int32_t structure = ReadStructure(*instance);
        if (TVX_FMT_FAILED(structure)) return structure;
        const auto count = static_cast<std::int32_t>(instance->pages.size());
        if (from < 0 || from >= count || to < 0 || to >= count) return TVX_FMT_BAD_PAGE;
        if (from == to) return count;
        std::vector<PageOrigin> order;
        for (std::int32_t i = 0; i < count; ++i)
            if (i != from) order.push_back(PageOrigin{false, static_cast<std::size_t>(i)});
        order.insert(order.begin() + to, PageOrigin{false, static_cast<std::size_t>(from)});
        const std::int32_t result = RebuildFile(*instance, order, nullptr);
        Forget(*instance);
        return result == 0 ? count : result;
    });
}

}  // namespace tvx_tiff
