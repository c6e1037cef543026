// Windows graphics for the tests of the display functions: a memory device
// context holding a 32-bit top-down DIB section whose pixels the test reads
// back, pages of every format with known colours, and a count of the
// graphics objects the process holds.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <vector>

#include "bmp_builder.h"
#include "tvx_loader.h"

namespace tvxtest {

// A w x h canvas of 0xRRGGBB pixels, every one first set to `background`.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t background = 0xFF00FF) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, section_);
        Fill(background);
    }
    ~Canvas() {
        SelectObject(dc_, previous_);
        DeleteObject(section_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP section() const { return section_; }
    bool valid() const { return dc_ && section_ && bits_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void Fill(std::uint32_t rgb) {
        GdiFlush();
        for (int i = 0; i < width_ * height_; ++i) bits_[i] = rgb;
    }
    // 0xRRGGBB (the section holds blue, green, red, 0 in memory).
    std::uint32_t Pixel(int x, int y) const {
        GdiFlush();
        return bits_[y * width_ + x] & 0xFFFFFF;
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

// The graphics objects the process holds. Windows counts them itself; Wine
// answers 0 there, but takes a handle's 16-bit index alone as the handle,
// so every index can be asked for the type of what it holds.
inline int GdiObjectCount() {
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted) return static_cast<int>(counted);
    int live = 0;
    for (UINT_PTR index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++live;
    return live;
}

// The colour of pixel (x, y) of the test pictures, 0xRRGGBB, and the index
// it has in the picture's colour table.
struct TestPicture {
    std::int32_t format;
    std::int32_t width, height;

    std::uint32_t Index(std::int32_t x, std::int32_t y) const {
        switch (format) {
        case TVX_MONO1: return (x * 3 + y * 5) % 7 < 3 ? 1u : 0u;
        case TVX_GRAY8: return static_cast<std::uint32_t>(x * 17 + y * 29) & 0xFF;
        default: return static_cast<std::uint32_t>(x + 3 * y) % 37;
        }
    }
    static std::uint32_t Entry(std::int32_t format, std::uint32_t i) {
        if (format == TVX_MONO1) return i ? 0xE0D0C0u : 0x102030u;
        if (format == TVX_GRAY8) return i * 0x010101u;
        return ((i * 7) & 0xFF) << 16 | ((255 - i * 5) & 0xFF) << 8 | ((i * 11) & 0xFF);
    }
    std::uint32_t Colour(std::int32_t x, std::int32_t y) const {
        if (format != TVX_RGB24) return Entry(format, Index(x, y));
        const std::uint32_t r = static_cast<std::uint32_t>(x * 19 + y) & 0xFF;
        const std::uint32_t g = static_cast<std::uint32_t>(y * 23 + 7) & 0xFF;
        const std::uint32_t b = static_cast<std::uint32_t>(x * y * 13) & 0xFF;
        return r << 16 | g << 8 | b;
    }
    // The picture as a BMP file: 1, 8 (37 colours, or a grey ramp) or 24 bits.
    std::vector<std::uint8_t> Bmp() const {
        BmpRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.bitCount = static_cast<std::uint16_t>(format == TVX_MONO1 ? 1 : format == TVX_RGB24 ? 24 : 8);
        const std::uint32_t entries = format == TVX_MONO1 ? 2 : format == TVX_GRAY8 ? 256 : format == TVX_RGB24 ? 0 : 37;
        recipe.coloursUsed = entries;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint32_t c = Entry(format, i);
            for (int shift : {0, 8, 16}) recipe.palette.push_back(static_cast<std::uint8_t>(c >> shift));
            recipe.palette.push_back(0);
        }
        std::vector<std::vector<std::uint8_t>> rows;
        for (std::int32_t y = 0; y < height; ++y) {
            std::vector<std::uint8_t> row;
            if (format == TVX_MONO1) {
                row.assign(static_cast<std::size_t>(width + 7) / 8, 0);
                for (std::int32_t x = 0; x < width; ++x)
                    if (Index(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else {
                for (std::int32_t x = 0; x < width; ++x) {
                    if (format == TVX_RGB24) {
                        const std::uint32_t c = Colour(x, y);
                        for (int shift : {0, 8, 16}) row.push_back(static_cast<std::uint8_t>(c >> shift));
                    } else {
                        row.push_back(static_cast<std::uint8_t>(Index(x, y)));
                    }
                }
            }
            rows.push_back(row);
        }
        recipe.pixels = StoreRows(rows);
        return BuildBmp(recipe);
    }
};

// Appends the picture to an image as a new last page of its format.
inline bool AddPicture(TVX_IMAGE image, const TestPicture& picture) {
    const std::vector<std::uint8_t> file = picture.Bmp();
    const TVX_RESULT read = TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(file.size()), nullptr, 0);
    if (TVX_FAILED(read)) return false;
    bool done = TVX(TVX_MovePage)(read, 0, image, -1) == 0;
    TVX(TVX_RemoveImage)(read);
    const int32_t last = TVX(TVX_GetPagesCount)(image) - 1;
    if (done && picture.format == TVX_GRAY8) done = TVX(TVX_ToGrayscale)(image, last) == 0;
    return done;
}

}  // namespace tvxtest

#endif
