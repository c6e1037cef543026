// TVX_ScanImage: WIA or TWAIN, whichever works first, remembered until the
// library is unloaded.
#include "scan/scanning.h"

namespace tvx {

namespace {

constexpr std::int32_t kUseWia = 0;
constexpr std::int32_t kUseTwain = 1;
constexpr std::int32_t kNeither = 2;

bool Unavailable(ScanReach reach) { return reach == ScanReach::ModuleMissing || reach == ScanReach::SourceMissing; }

}  // namespace

ResultCode ImageLibrary::ScanImage(std::int32_t selectSource, std::int32_t acquire, ProgressCallback callback,
                                   void* user) {
    ScanReach wia = ScanReach::ModuleMissing, twain = ScanReach::ModuleMissing;
    switch (scanning.method) {
    case kUseWia: return WiaAcquisition(*this, selectSource, acquire, callback, user, wia);
    case kUseTwain: return TwainAcquisition(*this, selectSource, acquire, callback, user, twain);
    case kNeither: return ScanFailed;
    default: break;
    }
    ResultCode result = WiaAcquisition(*this, selectSource, acquire, callback, user, wia);
    if (!IsFailure(result)) {
        scanning.method = kUseWia;
        return result;
    }
    result = TwainAcquisition(*this, selectSource, acquire, callback, user, twain);
    if (!IsFailure(result)) {
        scanning.method = kUseTwain;
        return result;
    }
    // Giving up for good needs a missing module or sources that cannot be
    // opened; a person who cancelled both dialogs may try again.
    if (Unavailable(wia) && Unavailable(twain)) {
        scanning.method = kNeither;
        return ScanFailed;
    }
    return result;
}

}  // namespace tvx
