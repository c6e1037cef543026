// TIFF files for tests, written and read here from the file format's own
// definition, apart from libtiff and the plug-in: a builder of uncompressed
// files (any photometric interpretation, depth, samples, planar
// configuration, strips or tiles, orientation, byte order, classic or
// BigTIFF, several pages) and a reader of a file's directories and the raw
// bytes of each page's strips.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tvxtest {

// One page as TiffWriter takes it. The writer copies the fields into tags without checking one
// against another, so `samples` must hold width x height x samplesPerPixel values, and a page with
// tiles needs both tile sizes, since the tile loops step by them.
struct TiffPage {
    std::uint32_t width = 1, height = 1;
    std::uint16_t bitsPerSample = 8, samplesPerPixel = 1;
    std::uint16_t photometric = 1;  // 0 min-is-white, 1 min-is-black, 2 RGB, 3 palette, 5 CMYK, 6 YCbCr
    std::uint16_t planar = 1;
    std::uint16_t orientation = 1;
    std::uint32_t rowsPerStrip = 0;  // 0: one strip
    std::uint32_t tileWidth = 0, tileLength = 0;  // tiles instead of strips when set
    std::vector<std::uint16_t> extraSamples;
    std::vector<std::uint16_t> colourMap;  // red, then green, then blue entries
    // The samples of every pixel, rows top first as stored, `samplesPerPixel` per pixel.
    std::vector<std::uint32_t> samples;
    // Resolution: numerators over 1, with the unit (2 inch, 3 centimetre); 0: none.
    std::uint32_t xResolution = 0, yResolution = 0;
    // Written only when xResolution is set, as is yResolution.
    std::uint16_t resolutionUnit = 2;
    // More entries as (tag, type, count, values as stored in the file's order).
    struct Extra {
        // Applied after the page's own tags, so an entry with the same tag number replaces the one
        // derived from the fields above.
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Extra> extra;

    // Samples lie pixel by pixel here even when `planar` is 2; the writer separates the planes.
    // With width 3 and 3 samples per pixel, sample 0 of pixel (1, 2) is at (2 * 3 + 1) * 3 = 21.
    std::uint32_t Sample(std::uint32_t x, std::uint32_t y, std::uint32_t s) const {
        return samples[(static_cast<std::size_t>(y) * width + x) * samplesPerPixel + s];
    }
};

// Appends the file to one buffer in its final order, so the buffer's size at any moment is the
// file offset of whatever comes next. Build starts by clearing the buffer, and one writer can
// therefore build several files.
class TiffWriter {
public:
    TiffWriter(bool bigEndian, bool bigTiff) : big_(bigEndian), bigTiff_(bigTiff) {}

    std::vector<std::uint8_t> Build(const std::vector<TiffPage>& pages) {
        out_.clear();
        Put(big_ ? 'M' : 'I', 1);
        Put(big_ ? 'M' : 'I', 1);
        Put(bigTiff_ ? 43 : 42, 2);
        // BigTIFF states the size of its offsets (8) and a zero word before the first link.
        if (bigTiff_) {
            Put(8, 2);
            Put(0, 2);
        }
        // Position of the link waiting for the next directory's offset. It is written as 0 and
        // patched once WritePage has returned the offset, because a page's data and outlying
        // values precede its directory.
        std::size_t link = out_.size();
        Put(0, bigTiff_ ? 8 : 4);
        for (const TiffPage& page : pages) {
            const std::uint64_t ifd = WritePage(page);
            Patch(link, ifd, bigTiff_ ? 8 : 4);
            // Moves to the link that closes this directory. A classic directory at 100 with 11
            // entries has it at 100 + 2 + 11 * 12 = 234. After the last page it stays 0, which
            // ends the chain.
            link = ifd + (bigTiff_ ? 8 : 2) + entries_ * (bigTiff_ ? 20 : 12);
        }
        return out_;
    }

private:
    // `count` is in values of the type, not bytes: a resolution has count 1 and 8 bytes. The bytes
    // are already in the file's order.
    struct Entry {
        std::uint16_t type;
        std::uint64_t count;
        std::vector<std::uint8_t> bytes;
    };

    // Writes the low `size` bytes of v in the file's order: 42 in two bytes is 2A 00 little-endian
    // and 00 2A big-endian.
    void Put(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * (big_ ? size - 1 - i : i))));
    }
    void Patch(std::size_t at, std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * (big_ ? size - 1 - i : i)));
    }
    std::vector<std::uint8_t> Values(const std::vector<std::uint64_t>& values, int size) const {
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t v : values)
            for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * (big_ ? size - 1 - i : i))));
        return bytes;
    }
    void Short(std::map<std::uint16_t, Entry>& ifd, std::uint16_t tag, std::vector<std::uint64_t> v) {
        ifd[tag] = Entry{3, v.size(), Values(v, 2)};
    }
    void Long(std::map<std::uint16_t, Entry>& ifd, std::uint16_t tag, std::vector<std::uint64_t> v) {
        ifd[tag] = Entry{4, v.size(), Values(v, 4)};
    }
    // Offsets widen to 8-byte values (type 16) in BigTIFF; byte counts stay 4-byte values in both
    // kinds of file.
    void Offsets(std::map<std::uint16_t, Entry>& ifd, std::uint16_t tag, std::vector<std::uint64_t> v) {
        if (bigTiff_) ifd[tag] = Entry{16, v.size(), Values(v, 8)};
        else Long(ifd, tag, v);
    }

    // Packs samples MSB first, rows padded to whole bytes.
    void PackRow(const TiffPage& page, std::uint32_t y, std::uint32_t x0, std::uint32_t columns, int plane,
                 std::vector<std::uint8_t>& data) const {
        // `acc` collects bits and `bits` says how many of its low ones are still unwritten, fewer
        // than 8 after each sample. The 4-bit samples A, B, C give the byte AB, then C0 from the
        // final padding.
        std::uint32_t acc = 0;
        int bits = 0;
        const int bps = page.bitsPerSample;
        for (std::uint32_t x = x0; x < x0 + columns; ++x) {
            // A negative plane takes all samples of each pixel in turn; otherwise only the sample
            // of that number is packed.
            const int first = plane < 0 ? 0 : plane, last = plane < 0 ? page.samplesPerPixel - 1 : plane;
            for (int s = first; s <= last; ++s) {
                // Tiles at the right and bottom edges reach beyond the page and are filled with
                // zeros there, so that every tile has its full size.
                const std::uint32_t v = x < page.width && y < page.height ? page.Sample(x, y, s) : 0;
                // Samples of 16 bits follow the file's byte order, unlike the smaller ones, which
                // are packed high bit first in either order.
                if (bps == 16) {
                    for (int i = 0; i < 2; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * (big_ ? 1 - i : i))));
                    continue;
                }
                acc = acc << bps | (v & ((1u << bps) - 1));
                bits += bps;
                while (bits >= 8) {
                    data.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
                    bits -= 8;
                }
            }
        }
        if (bits) data.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
    }

    std::uint64_t WritePage(const TiffPage& page) {
        // The map keeps entries sorted by tag, as TIFF demands of a directory, so the tags below
        // may be set in any order.
        std::map<std::uint16_t, Entry> ifd;
        const int planes = page.planar == 2 ? page.samplesPerPixel : 1;
        std::vector<std::uint64_t> offsets, counts;
        auto block = [&](const std::vector<std::uint8_t>& data) {
            // Blocks start at even offsets. The padding byte goes in before the offset is noted
            // and is not part of the block's count.
            if (out_.size() & 1) out_.push_back(0);
            offsets.push_back(out_.size());
            counts.push_back(data.size());
            out_.insert(out_.end(), data.begin(), data.end());
        };
        const bool tiled = page.tileWidth != 0;
        if (tiled) {
            // Plane by plane, then tile rows from the top, then left to right. A 20 x 20 page with
            // 16 x 16 tiles gives four tiles per plane.
            for (int p = 0; p < planes; ++p)
                for (std::uint32_t ty = 0; ty < page.height; ty += page.tileLength)
                    for (std::uint32_t tx = 0; tx < page.width; tx += page.tileWidth) {
                        std::vector<std::uint8_t> data;
                        for (std::uint32_t r = 0; r < page.tileLength; ++r)
                            PackRow(page, ty + r, tx, page.tileWidth, planes > 1 ? p : -1, data);
                        block(data);
                    }
        } else {
            const std::uint32_t rows = page.rowsPerStrip ? page.rowsPerStrip : page.height;
            for (int p = 0; p < planes; ++p)
                for (std::uint32_t y0 = 0; y0 < page.height; y0 += rows) {
                    std::vector<std::uint8_t> data;
                    // The last strip holds only the rows that are left: height 5 with 2 rows per
                    // strip gives strips of 2, 2 and 1 rows.
                    for (std::uint32_t y = y0; y < y0 + rows && y < page.height; ++y)
                        PackRow(page, y, 0, page.width, planes > 1 ? p : -1, data);
                    block(data);
                }
        }
        Long(ifd, 256, {page.width});
        Long(ifd, 257, {page.height});
        // One depth per sample, all equal; an RGB page of 8 bits gets 8, 8, 8.
        Short(ifd, 258, std::vector<std::uint64_t>(page.samplesPerPixel, page.bitsPerSample));
        Short(ifd, 259, {1});
        Short(ifd, 262, {page.photometric});
        Short(ifd, 274, {page.orientation});
        Short(ifd, 277, {page.samplesPerPixel});
        Short(ifd, 284, {page.planar});
        if (tiled) {
            Long(ifd, 322, {page.tileWidth});
            Long(ifd, 323, {page.tileLength});
            Offsets(ifd, 324, offsets);
            Long(ifd, 325, counts);
        } else {
            Offsets(ifd, 273, offsets);
            Long(ifd, 278, {page.rowsPerStrip ? page.rowsPerStrip : page.height});
            Long(ifd, 279, counts);
        }
        if (!page.extraSamples.empty())
            Short(ifd, 338, std::vector<std::uint64_t>(page.extraSamples.begin(), page.extraSamples.end()));
        if (!page.colourMap.empty())
            Short(ifd, 320, std::vector<std::uint64_t>(page.colourMap.begin(), page.colourMap.end()));
        if (page.xResolution) {
            // A rational is a numerator and a denominator of 4 bytes each, counted as one value.
            ifd[282] = Entry{5, 1, Values({page.xResolution, 1}, 4)};
            ifd[283] = Entry{5, 1, Values({page.yResolution, 1}, 4)};
            Short(ifd, 296, {page.resolutionUnit});
        }
        // Last, so that these entries win. Only the directory changes: the strips or tiles are
        // already written as the page's fields describe them.
        for (const TiffPage::Extra& e : page.extra) ifd[e.tag] = Entry{e.type, e.count, e.bytes};

        // Values that do not fit an entry go before the directory.
        const std::size_t inlineBytes = bigTiff_ ? 8 : 4;
        // File offsets of the values held outside the directory, by tag. Three 2-byte depths take
        // 6 bytes, so they go outside in a classic file but fit the 8-byte field of BigTIFF.
        std::map<std::uint16_t, std::uint64_t> at;
        for (auto& item : ifd) {
            if (item.second.bytes.size() <= inlineBytes) continue;
            if (out_.size() & 1) out_.push_back(0);
            at[item.first] = out_.size();
            out_.insert(out_.end(), item.second.bytes.begin(), item.second.bytes.end());
        }
        if (out_.size() & 1) out_.push_back(0);
        const std::uint64_t start = out_.size();
        // Build needs this count to find the closing link, so it is taken after the last entry has
        // been added.
        entries_ = ifd.size();
        Put(ifd.size(), bigTiff_ ? 8 : 2);
        for (auto& item : ifd) {
            Put(item.first, 2);
            Put(item.second.type, 2);
            Put(item.second.count, bigTiff_ ? 8 : 4);
            if (at.count(item.first)) {
                Put(at[item.first], static_cast<int>(inlineBytes));
            } else {
                std::vector<std::uint8_t> field = item.second.bytes;
                // Short values sit at the start of the field in both byte orders, with zeros after
                // them: a big-endian 2-byte 1 becomes 00 01 00 00.
                field.resize(inlineBytes, 0);
                out_.insert(out_.end(), field.begin(), field.end());
            }
        }
        Put(0, bigTiff_ ? 8 : 4);
        return start;
    }

    bool big_, bigTiff_;
    std::vector<std::uint8_t> out_;
    std::size_t entries_ = 0;
};

// What a file's directories hold, read here independently of libtiff.
class TiffView {
public:
    // Keeps a reference to the bytes, so the file must outlive the view. Byte order and kind are
    // set before any offset is read, since Get and Read depend on them. A file with another first
    // byte leaves `pages` empty.
    explicit TiffView(const std::vector<std::uint8_t>& file) : f_(file) {
        if (f_.size() < 8 || (f_[0] != 'I' && f_[0] != 'M')) return;
        big_ = f_[0] == 'M';
        bigTiff_ = Get(2, 2) == 43;
        std::uint64_t ifd = bigTiff_ ? Get(8, 8) : Get(4, 4);
        // The page limit ends a chain of links that loops back on itself. A directory that does
        // not fit the file ends the walk too, with the pages before it kept.
        while (ifd && ifd < f_.size() && pages.size() < 100000) {
            Directory d;
            if (!Read(ifd, d)) break;
            pages.push_back(d);
            ifd = d.next;
        }
    }

    struct Directory;
    // The directory at an offset (a page's, or one a page points to).
    bool Read(std::uint64_t ifd, Directory& d) const {
        // Clears what the caller's object held, so one object can be used for several reads.
        d = Directory();
        d.offset = ifd;
        const std::uint64_t n = Get(ifd, bigTiff_ ? 8 : 2);
        const std::uint64_t entry = bigTiff_ ? 20 : 12, first = ifd + (bigTiff_ ? 8 : 2);
        if (first + n * entry + (bigTiff_ ? 8 : 4) > f_.size()) return false;
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t e = first + i * entry;
            const std::uint16_t tag = static_cast<std::uint16_t>(Get(e, 2)), type = static_cast<std::uint16_t>(Get(e + 2, 2));
            const std::uint64_t count = Get(e + 4, bigTiff_ ? 8 : 4);
            const int size = type == 3 ? 2 : type == 4 || type == 13 ? 4 : type == 16 || type == 18 ? 8 : type == 5 ? 8 : 1;
            const std::uint64_t bytes = count * size;
            std::uint64_t at = e + (bigTiff_ ? 12 : 8);
            // Larger values lie elsewhere and the field holds their offset. Only these add to
            // `bytes` here, because values inside the field are counted with the entries below.
            if (bytes > (bigTiff_ ? 8u : 4u)) {
                at = Get(at, bigTiff_ ? 8 : 4);
                d.bytes += bytes;
            }
            // Reading stops at the end of the file, so there may be fewer values than the entry's
            // count.
            std::vector<std::uint64_t> values;
            if (type == 3 || type == 4 || type == 13 || type == 16 || type == 18)
                for (std::uint64_t k = 0; k < count && at + (k + 1) * size <= f_.size(); ++k)
                    values.push_back(Get(at + k * size, size));
            if (type == 2 && at + count <= f_.size())
                d.texts[tag] = std::string(f_.begin() + static_cast<std::ptrdiff_t>(at),
                                           f_.begin() + static_cast<std::ptrdiff_t>(at + count));
            // Stored even without values, as for text and rationals: looking the tag up in `tags`
            // tells that the entry is present, while Tag() answers `absent` for it.
            d.tags[tag] = values;
        }
        // The fixed part is the entry count and the closing link: 2 + 4 bytes, or 8 + 8 in
        // BigTIFF. Eleven classic entries make 6 + 11 * 12 = 138.
        d.bytes += (bigTiff_ ? 16 : 6) + n * entry;
        // Byte counts of strips (279) and of tiles (325), added as the directory declares them;
        // padding between blocks is left out.
        for (std::uint16_t counts : {std::uint16_t{279}, std::uint16_t{325}})
            if (d.tags.count(counts))
                for (std::uint64_t c : d.tags[counts]) d.bytes += c;
        d.next = Get(first + n * entry, bigTiff_ ? 8 : 4);
        return true;
    }

    struct Directory {
        std::uint64_t offset = 0, next = 0;
        std::map<std::uint16_t, std::vector<std::uint64_t>> tags;
        std::map<std::uint16_t, std::string> texts;  // ASCII entries
        // Bytes of the directory, its values held apart and its strips or tiles.
        std::uint64_t bytes = 0;
        // The first value only; lists such as offsets are read from `tags` directly.
        std::uint64_t Tag(std::uint16_t tag, std::uint64_t absent = 0) const {
            auto it = tags.find(tag);
            return it == tags.end() || it->second.empty() ? absent : it->second[0];
        }
    };
    std::vector<Directory> pages;

    // The raw bytes of every strip or tile of a page, in order.
    std::vector<std::vector<std::uint8_t>> Strips(std::size_t page) const {
        const Directory& d = pages[page];
        // The presence of tile offsets decides which pair of tags is used. That pair must be
        // there, as at() throws for a missing tag.
        const bool tiled = d.tags.count(324) != 0;
        const auto& offsets = d.tags.at(tiled ? 324 : 273);
        const auto& counts = d.tags.at(tiled ? 325 : 279);
        std::vector<std::vector<std::uint8_t>> strips;
        for (std::size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
            strips.emplace_back(f_.begin() + static_cast<std::ptrdiff_t>(offsets[i]),
                                f_.begin() + static_cast<std::ptrdiff_t>(offsets[i] + counts[i]));
        return strips;
    }

private:
    // A read past the end answers 0, which the callers take as an empty count or the end of the
    // chain.
    std::uint64_t Get(std::uint64_t at, int size) const {
        std::uint64_t v = 0;
        if (at + size > f_.size()) return 0;
        for (int i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(f_[at + i]) << (8 * (big_ ? size - 1 - i : i));
        return v;
    }

    const std::vector<std::uint8_t>& f_;
    bool big_ = false, bigTiff_ = false;
};

}  // namespace tvxtest
