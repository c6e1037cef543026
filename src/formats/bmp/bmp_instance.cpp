#include "formats/bmp/bmp_instance.h"

#include <cstring>

namespace tvx::bmp {

namespace {
// Large transfers go in pieces that a 32-bit count can carry.
constexpr std::size_t kLargestTransfer = 0x40000000u;
}  // namespace

void BmpInstance::ResetState() {
    std::memset(fileHeader, 0, sizeof fileHeader);
    std::memset(infoHeader, 0, sizeof infoHeader);
    bitsPerPixel = 0;
    os2 = false;
    compression = 0;
    colourCount = 0;
    seekCorrection = 0;
    bottomUp = true;
    width = 0;
    height = 0;
    headerSize = 0;
    std::memset(masks, 0, sizeof masks);
    masksRead = false;
    pageKnown = false;
}

std::int32_t BmpInstance::Read(void* buffer, std::int32_t count) const {
    if (!functions.read || count <= 0) return 0;
    std::int32_t got = functions.read(buffer, count, functions.stream);
    // A stream that answers more than was asked, or a negative count, is
    // taken at its word only as far as the request goes.
    return got < 0 ? 0 : (got > count ? count : got);
}

std::size_t BmpInstance::ReadAll(void* buffer, std::size_t count) const {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        std::size_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
        std::int32_t got = Read(bytes + done, static_cast<std::int32_t>(piece));
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < piece) break;
    }
    return done;
}

std::int32_t BmpInstance::Available(std::int32_t count) const { return Read(nullptr, count); }

std::int32_t BmpInstance::Write(const void* buffer, std::int32_t count) const {
    if (!functions.write || count <= 0) return 0;
    return functions.write(buffer, count, functions.stream);
}

std::size_t BmpInstance::WriteAll(const void* buffer, std::size_t count) const {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        std::size_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
        std::int32_t put = Write(bytes + done, static_cast<std::int32_t>(piece));
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

std::int32_t BmpInstance::Seek(std::int32_t offset, std::int32_t origin) const {
    return functions.seek ? functions.seek(offset, origin, functions.stream) : 0;
}

std::int32_t BmpInstance::StreamLength() const {
    const std::int32_t position = Seek(0, 1);
    const std::int32_t length = Seek(0, 2);
    Seek(position, 0);
    return length;
}

std::int32_t BmpInstance::SetSize(std::int32_t length) const {
    return functions.setSize ? functions.setSize(length, functions.stream) : 0;
}

bool BmpInstance::Progress(std::int32_t phase, std::uint32_t value) const {
    return !functions.progress || functions.progress(phase, value, functions.meter) != 0;
}

BmpInstance* InstanceFrom(TVX_FormatInterface handle) {
    auto* instance = static_cast<BmpInstance*>(handle);
    if (!instance || instance->magic != BmpInstance::kMagic || instance->formatIndex != 0) return nullptr;
    return instance;
}

}  // namespace tvx::bmp
