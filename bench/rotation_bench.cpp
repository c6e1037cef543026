// Free rotation, shear and deskew, side by side with FreeImage_Rotate and
// OpenCV's cv::warpAffine (one thread, nearest and linear, into the bounding
// box). Names read operation/format/implementation; memcpy/rgb24 (the
// geometry benchmarks) copies the same 6000 x 4000 page.
//
//   rotate_10    a 6000 x 4000 page by 10 degrees; tvx mode 0 (whole
//                pixels) and mode 1 (smooth)
//   shear_20_h   the same page sheared by 20 degrees (rows move)
//   shear_20_v   the same (columns move)
//   deskew       an A4 page at 300 dpi (2480 x 3508) of text lines rising
//                1.5 degrees: measure and rotate back smoothly. The OpenCV
//                composite does the same search the way one would with it:
//                a grey copy, 73 nearest rotations each summed by rows, one
//                linear rotation of the page.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geometry/rotate/detect_skew.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rotation_plan.h"
#include "geometry/rotate/shear_extent.h"
#include "model/page.h"

#ifdef TVX_HAVE_FREEIMAGE
#include <FreeImage.h>
#endif
#if defined(TVX_HAVE_OPENCV) && defined(TVX_HAVE_OPENCV_IMGPROC)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
// Set only when both OpenCV modules are there, because the warps, the grey conversion and the
// rotation matrix come from imgproc. The OpenCV functions below and their call in Registrar hang
// on this one macro.
#define TVX_BENCH_WARP 1
#endif

namespace {

constexpr std::int32_t kWidth = 6000, kHeight = 4000;
constexpr std::int32_t kA4Width = 2480, kA4Height = 3508;
// All three are in degrees. kTextSlant is the slant TextInk draws, so it is the size of angle the
// deskew cases have to find again.
constexpr double kRotation = 10.0, kShear = 20.0, kTextSlant = 1.5;
// White, matching the border colour given to FreeImage and OpenCV, so the corners outside the
// turned page are filled alike in each case.
const tvx::TableColour kBackground(0xFF, 0xFF, 0xFF);

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

// Keeps bits 13 to 20 of the product, so the result is the same whether size_t has 32 or 64 bits:
// index 0 gives 0, index 1 gives 187, index 2 gives 119. The same index gives the same byte for
// each implementation.
std::uint8_t PatternByte(std::size_t i) { return static_cast<std::uint8_t>((i * 2654435761u) >> 13); }

// The body is copied into the registered lambda because it runs later, after the registering
// function has returned and its locals are gone. Whatever a body captures must therefore be
// captured by value.
void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond);
}

// Called by the benchmark bodies ahead of their state loop, so filling the page is not timed. It
// writes the whole buffer by index, 72,000,000 bytes when a row takes exactly 3 x 6000 bytes.
void MakePhoto(tvx::Page& page) {
    page.SetShape(tvx::kRgb24, kWidth, kHeight);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    for (std::int32_t i = 0; i < page.imageSize; ++i) page.bits[i] = PatternByte(static_cast<std::size_t>(i));
}

// Text lines of dark glyphs on white, rising by kTextSlant degrees; `ink`
// receives the page as 0 (ink) and 255 (paper), row by row.
std::vector<std::uint8_t> TextInk() {
    // One byte per pixel with no row padding, so pixel (x, y) is at y * 2480 + x. DetectSkew and
    // the OpenCV composite rely on this layout.
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(kA4Width) * kA4Height, 255);
    // About 0.0262 rows per column. Over the 2000 columns of text a line climbs about 52 rows,
    // slightly more than the 50 rows between baselines.
    const double rise = std::tan(kTextSlant * 3.14159265358979323846 / 180.0);
    std::uint32_t state = 1;
    // A linear congruential generator with a fixed seed, so each run draws the same page. The low
    // 8 bits are dropped because they repeat after short periods; 24 bits remain.
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    // Baselines run from 200 to 3300. Glyphs are 30 rows high, which leaves 20 blank rows between
    // lines; that contrast between rows is what a skew search looks for.
    for (std::int32_t baseline = 200; baseline < kA4Height - 200; baseline += 50)
        for (std::int32_t x = 240; x < kA4Width - 240;) {
            const std::int32_t glyph = 14 + static_cast<std::int32_t>(next() % 12);
            const std::uint32_t shape = next();
            // x moves along with gx and is not checked inside the glyph. The last glyph may start
            // at 2239 and be 25 wide, so x reaches 2263 at most, still inside the 2480 columns.
            for (std::int32_t gx = 0; gx < glyph; ++gx, ++x)
                for (std::int32_t gy = 0; gy < 30; ++gy) {
                    // The slant pivots on the middle column, 1240. For baseline 200 the foot of a
                    // glyph is in row 226 at x = 240 and in row 173 near the right end, so the
                    // text rises to the right.
                    const std::int32_t y = static_cast<std::int32_t>(baseline - (x - kA4Width / 2) * rise) - gy;
                    // A glyph is made of cells 3 columns by 6 rows, each drawn if its bit of shape
                    // is set. Cells with the same gx / 3 + gy / 6 share a bit, which gives
                    // diagonal strokes: gx = 7, gy = 13 reads bit 2 + 2 = 4.
                    if (((shape >> ((gx / 3 + gy / 6) % 24)) & 1) && y >= 0 && y < kA4Height)
                        ink[static_cast<std::size_t>(y) * kA4Width + static_cast<std::size_t>(x)] = 0;
                }
            // About one gap in five is a word space of 30 columns; the others are 6.
            x += next() % 5 == 0 ? 30 : 6;
        }
    return ink;
}

void MakeTextPage(tvx::Page& page, std::int32_t format, const std::vector<std::uint8_t>& ink) {
    page.SetShape(format, kA4Width, kA4Height);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    // Entry 0 is ink and entry 1 is paper, which must agree with the bits set below: a 1 bit means
    // paper.
    page.colours[0] = tvx::ColourEntry{0, 0, 0, 0};
    page.colours[1] = tvx::ColourEntry{255, 255, 255, 0};
    page.header.clrUsed = format == tvx::kMono1 ? 2 : 0;
    for (std::int32_t y = 0; y < kA4Height; ++y)
        for (std::int32_t x = 0; x < kA4Width; ++x) {
            const std::uint8_t v = ink[static_cast<std::size_t>(y) * kA4Width + static_cast<std::size_t>(x)];
            std::uint8_t* row = page.Row(y);
            if (format == tvx::kMono1) {
                // Only paper bits are set, so ink relies on the buffer starting as zero. The
                // leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x20.
                if (v) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            }
        }
}

void RegisterLibrary() {
    for (std::int32_t mode : {tvx::kWholePixels, tvx::kSmooth}) {
        const std::string suffix = mode == tvx::kWholePixels ? "/tvx_mode0" : "/tvx_mode1";
        Register("rotate_10/rgb24" + suffix, [mode](benchmark::State& state) {
            tvx::Page page, rotated;
            MakePhoto(page);
            for (auto _ : state) {
                // The table holds one kernel for each pair of format and mode, and a non-zero
                // result means failure.
                if (tvx::RotateKernels[tvx::RotateIndex(tvx::kRgb24, mode)](page, rotated, {kRotation, kBackground},
                                                                            &NoProgress, nullptr))
                    state.SkipWithError("rotation failed");
                benchmark::DoNotOptimize(rotated.bits);
            }
            // Read after the loop, since the kernel sets the result's size. The counters let the
            // bounding boxes of the implementations be compared.
            state.counters["width"] = rotated.Width();
            state.counters["height"] = rotated.Height();
        });
        for (bool horizontal : {true, false})
            Register(std::string(horizontal ? "shear_20_h" : "shear_20_v") + "/rgb24" + suffix,
                     [mode, horizontal](benchmark::State& state) {
                         tvx::Page page, sheared;
                         MakePhoto(page);
                         // The shear kernels take the tangent, the shift per row or column, and
                         // not the angle: tan 20 degrees is about 0.364.
                         const double t = std::tan(kShear * 3.14159265358979323846 / 180.0);
                         const auto& table = horizontal ? tvx::HorizontalShearKernels : tvx::VerticalShearKernels;
                         for (auto _ : state) {
                             if (table[tvx::ShearIndex(tvx::kRgb24, mode)](page, sheared, {t, kBackground},
                                                                          &NoProgress, nullptr))
                                 state.SkipWithError("shear failed");
                             benchmark::DoNotOptimize(sheared.bits);
                         }
                     });
    }
    // Drawn once during registration. Each lambda below keeps its own copy, because this vector is
    // gone by the time the benchmarks run.
    const std::vector<std::uint8_t> ink = TextInk();
    for (std::int32_t format : {tvx::kRgb24, tvx::kMono1})
        Register(std::string("deskew/") + (format == tvx::kRgb24 ? "rgb24" : "mono1") + "/tvx",
                 [format, ink](benchmark::State& state) {
                     tvx::Page page, level;
                     MakeTextPage(page, format, ink);
                     double degrees = 0;
                     for (auto _ : state) {
                         // The order matters: the measurement fills degrees, and the || lets the
                         // rotation run only if measuring returned zero. The page is then turned
                         // by the opposite angle. Both steps are timed.
                         if (tvx::MeasurePageSkew(page, &NoProgress, nullptr, degrees) ||
                             tvx::RotateKernels[tvx::RotateIndex(format, tvx::kSmooth)](
                                 page, level, {-degrees, kBackground}, &NoProgress, nullptr))
                             state.SkipWithError("deskew failed");
                         benchmark::DoNotOptimize(level.bits);
                     }
                     state.counters["degrees"] = degrees;
                 });
    // The measurement alone, on a grey page.
    Register("detect_skew/gray8/tvx", [ink](benchmark::State& state) {
        double degrees = 0;
        for (auto _ : state) {
            // The ink buffer already is a grey page with a stride of 2480, so no conversion enters
            // this timing.
            tvx::DetectSkew(kA4Width, kA4Height, ink.data(), kA4Width, degrees);
            benchmark::DoNotOptimize(degrees);
        }
        state.counters["degrees"] = degrees;
    });
}

#ifdef TVX_HAVE_FREEIMAGE
void RegisterFreeImage() {
    Register("rotate_10/rgb24/freeimage", [](benchmark::State& state) {
        FIBITMAP* dib = FreeImage_Allocate(kWidth, kHeight, 24);
        // The pitch is the row length with its padding to 4 bytes. Here 3 x 6000 = 18000 needs
        // none, so the bytes match those of MakePhoto index for index.
        const std::size_t size = static_cast<std::size_t>(FreeImage_GetPitch(dib)) * kHeight;
        BYTE* bits = FreeImage_GetBits(dib);
        for (std::size_t i = 0; i < size; ++i) bits[i] = PatternByte(i);
        const RGBQUAD white = {255, 255, 255, 0};
        for (auto _ : state) {
            FIBITMAP* rotated = FreeImage_Rotate(dib, kRotation, &white);
            benchmark::DoNotOptimize(rotated);
            // Read inside the loop because the bitmap is released at the end of each pass.
            // FreeImage_Rotate returns a new one per call, so its release belongs to the timed
            // work.
            state.counters["width"] = FreeImage_GetWidth(rotated);
            state.counters["height"] = FreeImage_GetHeight(rotated);
            FreeImage_Unload(rotated);
        }
        FreeImage_Unload(dib);
    });
}
#endif

#ifdef TVX_BENCH_WARP
// warpAffine into a new Mat of the bounding box, as the library makes a new
// page.
cv::Mat RotationMatrix(double degrees, int width, int height, cv::Size& box) {
    // The sine is taken as an absolute value because the deskew search passes negative angles. The
    // cosine is not, so the box holds for angles up to 90 degrees either way. For 10 degrees and
    // 6000 x 4000 it is 6604 x 4982.
    const double r = degrees * CV_PI / 180.0, c = std::cos(r), s = std::sin(r);
    box = cv::Size(static_cast<int>(std::ceil(width * c + height * std::fabs(s))),
                   static_cast<int>(std::ceil(height * c + width * std::fabs(s))));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(width / 2.0f, height / 2.0f), degrees, 1.0);
    // The matrix turns about the page's centre; these shifts move that centre to the middle of the
    // larger box. For the 10 degree case they are 302 and 491, and without them corners would be
    // cut off.
    m.at<double>(0, 2) += box.width / 2.0 - width / 2.0;
    m.at<double>(1, 2) += box.height / 2.0 - height / 2.0;
    return m;
}

void RegisterOpenCv() {
    cv::setNumThreads(1);
    auto photo = [] {
        cv::Mat source(kHeight, kWidth, CV_8UC3);
        for (std::size_t i = 0; i < source.total() * source.elemSize(); ++i) source.data[i] = PatternByte(i);
        return source;
    };
    for (int interpolation : {cv::INTER_NEAREST, cv::INTER_LINEAR}) {
        const std::string name = interpolation == cv::INTER_NEAREST ? "/opencv_nearest" : "/opencv_linear";
        Register("rotate_10/rgb24" + name, [photo, interpolation](benchmark::State& state) {
            // The thread count is a setting of the whole process and this body runs long after
            // registration, so it is set again before timing.
            cv::setNumThreads(1);
            const cv::Mat source = photo();
            cv::Size box;
            const cv::Mat m = RotationMatrix(kRotation, kWidth, kHeight, box);
            for (auto _ : state) {
                cv::Mat rotated;
                cv::warpAffine(source, rotated, m, box, interpolation, cv::BORDER_CONSTANT,
                               cv::Scalar(255, 255, 255));
                benchmark::DoNotOptimize(rotated.data);
            }
            state.counters["width"] = box.width;
            state.counters["height"] = box.height;
        });
        for (bool horizontal : {true, false})
            Register(std::string(horizontal ? "shear_20_h" : "shear_20_v") + "/rgb24" + name,
                     [photo, interpolation, horizontal](benchmark::State& state) {
                         cv::setNumThreads(1);
                         const cv::Mat source = photo();
                         const double t = std::tan(kShear * CV_PI / 180.0);
                         // The last row or column moves farthest, by t times its index.
                         // Horizontally that is 0.364 x 3999, rounded up to 1456, for a result of
                         // 7456 x 4000; vertically 2184, for 6000 x 6184.
                         const int extent = static_cast<int>(std::ceil(t * ((horizontal ? kHeight : kWidth) - 1)));
                         const cv::Size size(kWidth + (horizontal ? extent : 0), kHeight + (horizontal ? 0 : extent));
                         // Horizontal gives x' = x + t * y and vertical gives y' = y + t * x. The
                         // first row or column stays in place and the others move forward, so no
                         // translation is needed.
                         cv::Mat m = (cv::Mat_<double>(2, 3) << 1, horizontal ? t : 0, 0, horizontal ? 0 : t, 1, 0);
                         for (auto _ : state) {
                             cv::Mat sheared;
                             cv::warpAffine(source, sheared, m, size, interpolation, cv::BORDER_CONSTANT,
                                            cv::Scalar(255, 255, 255));
                             benchmark::DoNotOptimize(sheared.data);
                         }
                     });
    }
    const std::vector<std::uint8_t> ink = TextInk();
    for (bool mono : {false, true})
        Register(std::string("deskew/") + (mono ? "mono1" : "rgb24") + "/opencv_composite",
                 [ink, mono](benchmark::State& state) {
                     cv::setNumThreads(1);
                     // The three-channel page is filled in both cases, since the final rotation
                     // reads it for mono1 too. packed stays empty for rgb24.
                     cv::Mat page(kA4Height, kA4Width, CV_8UC3), packed;
                     for (std::size_t i = 0; i < ink.size(); ++i)
                         page.data[3 * i] = page.data[3 * i + 1] = page.data[3 * i + 2] = ink[i];
                     if (mono) {
                         // A 1-bit page: OpenCV has no such pixels, so the
                         // composite starts by unpacking the bits to grey.
                         packed = cv::Mat(kA4Height, (kA4Width + 7) / 8, CV_8UC1, cv::Scalar(0));
                         // Same bit order as MakeTextPage. For i = 2490 the row is 1 and the
                         // column 10, so with 310 bytes a row the bit is 0x20 of byte 311.
                         for (std::size_t i = 0; i < ink.size(); ++i)
                             if (ink[i]) packed.data[i / kA4Width * packed.cols + (i % kA4Width) / 8] |=
                                     static_cast<uchar>(0x80 >> (i % kA4Width % 8));
                     }
                     double best = 0;
                     for (auto _ : state) {
                         cv::Mat grey(kA4Height, kA4Width, CV_8UC1);
                         if (mono) {
                             for (int y = 0; y < kA4Height; ++y)
                                 for (int x = 0; x < kA4Width; ++x)
                                     grey.at<uchar>(y, x) = (packed.at<uchar>(y, x / 8) >> (7 - x % 8)) & 1 ? 255 : 0;
                         } else {
                             cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
                         }
                         // Ink becomes 255 and paper 0, so the zero border added by the rotation
                         // looks like paper and creates no false edges in the row sums.
                         cv::Mat dark = 255 - grey;
                         // Sums the squared differences between neighbouring rows. Level text has
                         // sharp steps from line to gap and scores high: row sums 0, 1000, 1000, 0
                         // give 2,000,000, while the same ink smeared to 0, 500, 1000, 500, 0
                         // gives 1,000,000.
                         auto score = [&](double degrees) {
                             cv::Size box;
                             const cv::Mat m = RotationMatrix(degrees, kA4Width, kA4Height, box);
                             cv::Mat rotated, sums;
                             cv::warpAffine(dark, rotated, m, box, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
                             cv::reduce(rotated, sums, 1, cv::REDUCE_SUM, CV_64F);
                             double s = 0;
                             for (int k = 1; k < sums.rows; ++k) {
                                 const double d = sums.at<double>(k) - sums.at<double>(k - 1);
                                 s += d * d;
                             }
                             return s;
                         };
                         // Starting at zero with a strict comparison keeps the angle at 0 for a
                         // page without ink. Both values are reset so that each pass does the same
                         // search.
                         double bestScore = 0;
                         best = 0;
                         for (int a = -30; a <= 30; ++a) {
                             const double s = score(a);
                             if (s > bestScore) best = a, bestScore = s;
                         }
                         // Six steps, from 0.5 down to 0.015625, try two angles each; with the 61
                         // whole degrees that makes 73 rotations. centre is a copy because best
                         // may change after the first of the two.
                         for (double step = 0.5; step >= 0.01; step /= 2) {
                             const double centre = best;
                             for (double a : {centre - step, centre + step}) {
                                 const double s = score(a);
                                 if (s > bestScore) best = a, bestScore = s;
                             }
                         }
                         cv::Size box;
                         // best is already the turn that levels the text, so it is used as it is,
                         // whereas the library's case negates the slant it measured.
                         const cv::Mat m = RotationMatrix(best, kA4Width, kA4Height, box);
                         cv::Mat level;
                         cv::warpAffine(page, level, m, box, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                        cv::Scalar(255, 255, 255));
                         benchmark::DoNotOptimize(level.data);
                     }
                     state.counters["degrees"] = best;
                 });
}
#endif

// The constructor of the object below runs during static initialisation, so the benchmarks are
// registered before main starts. The optional libraries add their cases after the library's own.
struct Registrar {
    Registrar() {
        RegisterLibrary();
#ifdef TVX_HAVE_FREEIMAGE
        RegisterFreeImage();
#endif
#ifdef TVX_BENCH_WARP
        RegisterOpenCv();
#endif
    }
} registrar;

}  // namespace
