// Operating-system services used by the library. This folder is the only
// place that includes system headers; everything else goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::platform {

// ---- Memory --------------------------------------------------------------
// Small blocks come from the process heap, large ones from whole pages of
// virtual memory. Every new block, and every byte a resize adds, is zero.
void* HeapBlockAlloc(std::size_t size);
// Resizes keeping min(old, new) bytes; added bytes are zero. oldSize is the
// size the block was allocated or last resized with. Null on failure, with the
// block left untouched.
void* HeapBlockResize(void* block, std::size_t oldSize, std::size_t newSize);
// Tries to resize without moving; false when the block would have to move.
bool HeapBlockResizeInPlace(void* block, std::size_t oldSize, std::size_t newSize);
void HeapBlockFree(void* block);
void* PageBlockAlloc(std::size_t size);
void PageBlockFree(void* block, std::size_t size);
// False when freed page blocks must go back at once (under AddressSanitizer,
// so that every block keeps its exact bounds).
bool PageBlocksReusable();

// ---- Process -------------------------------------------------------------
// Called by the platform entry point when the library is loaded into a
// process and unloaded from it.
void OnLibraryAttach(void* moduleInstance);
void OnLibraryDetach();

}  // namespace tvx::platform
