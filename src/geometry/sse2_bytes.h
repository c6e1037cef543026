// The SSE2 building blocks moved to the frame, below every kernel family.
#pragma once

#include "frame/sse2_bytes.h"
