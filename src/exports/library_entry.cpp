/*
 * Hands the platform layer's attach and detach notices on to AttachLibrary and DetachLibrary.
 */
#include "frame/image_library.h"
#include "platform/platform.h"

namespace tvx::platform {

void OnLibraryAttach(void* moduleInstance) { AttachLibrary(moduleInstance); }
void OnLibraryDetach() { DetachLibrary(); }

}  // namespace tvx::platform
