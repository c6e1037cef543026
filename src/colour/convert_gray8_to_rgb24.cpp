// Gray8 -> Rgb24: grey g becomes (g, g, g); the source's colour table is not
// consulted.
#include "colour/conversion_frame.h"
#include "colour/conversion_kernels.h"

namespace tvx {

// Spreads four pixels at a time through three 32-bit stores, then finishes the row byte by byte.
ResultCode ConvertGray8ToRgb24(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    ResultCode result = BeginDestination(destination, source, kRgb24);
    if (result != kOk) return result;
    // Rgb24 pixels carry their own colours, so the entry count is set to 0 before the storage is
    // allocated.
    destination.header.clrUsed = 0;
    if ((result = AllocateDestination(destination)) != kOk) return result;

    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [width](const std::uint8_t* in, std::uint8_t* out) {
                                      std::int32_t x = 0;
                                      // Four greys make three whole words.
                                      for (; x + 4 <= width; x += 4, in += 4, out += 12) {
                                          const std::uint32_t a = in[0], b = in[1], c = in[2], d = in[3];
                                          // Low byte first this stores a a a b: with a = 0x10 and
                                          // b = 0x20 the word is 0x20101010.
                                          StoreLe32(out, a * 0x010101u | b << 24);
                                          // Bytes b b c c.
                                          StoreLe32(out + 4, b * 0x0101u | c * 0x01010000u);
                                          // Bytes c d d d, which completes the 12 bytes.
                                          StoreLe32(out + 8, c | d * 0x01010100u);
                                      }
                                      // The last 0 to 3 pixels go singly, so no store passes 3 x
                                      // width bytes; a width of 6 leaves two.
                                      for (; x < width; ++x, ++in, out += 3) out[0] = out[1] = out[2] = *in;
                                  });
}

}  // namespace tvx
