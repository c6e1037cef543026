// The 4 x 4 table of pixel format conversions, indexed by source format x 4 +
// target format. The diagonal holds DuplicatePage.
#pragma once

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

using ConversionKernelTable = KernelTable<ResultCode(const Page&, Page&, ProgressFunction, void*), 16>;
extern ConversionKernelTable ConversionKernels;

void FillConversionKernels();

}  // namespace tvx
