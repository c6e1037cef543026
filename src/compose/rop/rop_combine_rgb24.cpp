// The combining kernel: the rows of the rectangle through the code's row
// loop, in an order that reads every operand pixel before it is written.
//
// Only an operand on the destination page itself can be overwritten, and
// only where its rectangle overlaps the destination's. An operand below
// the destination rectangle is read before it is reached when the rows go
// top down, one above when they go bottom up; one on the same rows starting
// at or right of the destination is read ahead of the writes within each
// row, one to the left is copied a row at a time first. When the source and
// the pattern need opposite row orders, the pattern's rectangle is copied
// before the first row.
//
// Large rectangles of codes that do not read the destination are written
// with streaming stores, unless an operand lies on the destination page.
#include <cstdint>
#include <cstring>

#include "compose/rop/rop_kernels.h"
#include "compose/streamed_copy.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

enum class RowOrder { Any, TopDown, BottomUp };

// Where one operand's rows come from.
class OperandRows {
public:
    OperandRows(const RopOperand& operand, const Page& destination, const PageRect& rectangle)
        : page_(operand.page), x_(operand.x), y_(operand.y), bytes_(static_cast<std::size_t>(rectangle.width) * 3) {
        if (!page_ || page_ != &destination) return;
        const std::int64_t dx = static_cast<std::int64_t>(operand.x) - rectangle.x;
        const std::int64_t dy = static_cast<std::int64_t>(operand.y) - rectangle.y;
        const bool overlaps = (dx < 0 ? -dx : dx) < rectangle.width && (dy < 0 ? -dy : dy) < rectangle.height;
        if (!overlaps) return;
        if (dy > 0) {
            order_ = RowOrder::TopDown;
        } else if (dy < 0) {
            order_ = RowOrder::BottomUp;
        } else {
            copyEachRow_ = dx < 0;
        }
    }
    ~OperandRows() { MemFree(copy_); }
    OperandRows(const OperandRows&) = delete;
    OperandRows& operator=(const OperandRows&) = delete;

    RowOrder Needs() const { return order_; }

    // Room for a row, or for the whole rectangle (whose rows are copied at
    // once); false when memory is short.
    bool Prepare() {
        if (copyEachRow_) copy_ = static_cast<std::uint8_t*>(MemAlloc(bytes_));
        return !copyEachRow_ || copy_;
    }
    bool CopyRectangle(std::int32_t height) {
        const std::uint64_t size = static_cast<std::uint64_t>(bytes_) * static_cast<std::uint64_t>(height);
        if (size > SIZE_MAX) return false;
        copy_ = static_cast<std::uint8_t*>(MemAlloc(static_cast<std::size_t>(size)));
        if (!copy_) return false;
        for (std::int32_t r = 0; r < height; ++r) std::memcpy(copy_ + bytes_ * r, Direct(r), bytes_);
        whole_ = true;
        order_ = RowOrder::Any;
        return true;
    }

    // Row r of the operand's rectangle, or null for the colour.
    const std::uint8_t* Row(std::int32_t r) const {
        if (!page_) return nullptr;
        if (whole_) return copy_ + bytes_ * static_cast<std::size_t>(r);
        if (!copyEachRow_) return Direct(r);
        std::memcpy(copy_, Direct(r), bytes_);
        return copy_;
    }

private:
    const std::uint8_t* Direct(std::int32_t r) const { return page_->Row(y_ + r) + static_cast<std::size_t>(x_) * 3; }

    const Page* page_;
    std::int32_t x_, y_;
    std::size_t bytes_;
    RowOrder order_ = RowOrder::Any;
    bool copyEachRow_ = false;
    bool whole_ = false;
    std::uint8_t* copy_ = nullptr;
};

}  // namespace

ResultCode CombineRgb24(Page* destination, const PageRect& rectangle, const RopOperand& source,
                        const RopOperand& pattern, TableColour colour, std::uint32_t code, ProgressFunction progress,
                        void* context) {
    if (!destination) return InvalidArgument;
    if (destination->format != kRgb24 || (source.page && source.page->format != kRgb24) ||
        (pattern.page && pattern.page->format != kRgb24))
        return Failed;
    const std::uint32_t height = static_cast<std::uint32_t>(rectangle.height);
    const std::size_t bytes = static_cast<std::size_t>(rectangle.width) * 3;
    const bool large = static_cast<std::uint64_t>(bytes) * height >= kStreamingBytes;
    const RopRows rows(code, colour, large && source.page != destination && pattern.page != destination);
    OperandRows sourceRows(source, *destination, rectangle), patternRows(pattern, *destination, rectangle);
    RowOrder order = sourceRows.Needs() != RowOrder::Any ? sourceRows.Needs() : patternRows.Needs();
    if (!sourceRows.Prepare() || !patternRows.Prepare()) return OutOfMemory;
    if (patternRows.Needs() != RowOrder::Any && patternRows.Needs() != order &&
        !patternRows.CopyRectangle(rectangle.height))
        return OutOfMemory;
    if (order == RowOrder::Any) order = RowOrder::TopDown;

    // The answer to the start is not looked at: the rows stop at the first
    // step refused.
    progress(1, height, context);
    ResultCode result = kOk;
    std::uint32_t done = 0;
    while (done < height) {
        const std::int32_t r = static_cast<std::int32_t>(order == RowOrder::TopDown ? done : height - 1 - done);
        std::uint8_t* d = destination->Row(rectangle.y + r) + static_cast<std::size_t>(rectangle.x) * 3;
        rows.Combine(d, sourceRows.Row(r), patternRows.Row(r), bytes);
        ++done;
        if (!progress(2, done, context)) {
            result = Cancelled;
            break;
        }
    }
    if (rows.Streams()) EndStreaming();
    progress(3, done, context);
    return result;
}

}  // namespace tvx
