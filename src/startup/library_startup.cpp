// Attaching and detaching the library: the one place that wires the layers
// together. Lower layers never call up; what they need from above (kernel
// tables, the decoding of pending pages, plug-in discovery) is installed
// here, and torn down here in the order images, plug-ins, scanning.
#include "colour/colour_index_map.h"
#include "formats/plugins/plugin_manager.h"
#include "formats/read/image_source.h"
#include "frame/allocator.h"
#include "frame/image_library.h"
#include "frame/kernel_table.h"
#include "model/image.h"
#include "platform/platform.h"
#include "scan/scanning.h"
#include "windows/page_device_context.h"

namespace tvx {

namespace {
ImageLibrary* g_library = nullptr;
}  // namespace

ImageLibrary& Library() { return *g_library; }

void AttachLibrary(void* moduleInstance) {
    if (g_library) return;
    PendingPageSource pending;
    pending.decode = &DecodePendingPage;
    pending.close = &CloseImageSource;
    InstallPendingPageSource(pending);
#ifdef _WIN32
    // A page destroyed while lent to the host still holds a device context.
    InstallDeviceContextCloser(&ClosePageDeviceContext);
#endif
    g_library = new ImageLibrary();
    if (!g_library) return;
    FillKernelTables();
    ResetLibraryColourMap();
    g_library->moduleInstance = moduleInstance;
    DiscoverFormatPlugins(*g_library);
}

void DetachLibrary() {
    // At the end of the process the plug-ins and the scanning module may
    // already be detached, and the system takes back memory, files and
    // GDI objects itself: calling into those modules could crash the
    // process on its way out, so nothing is torn down.
    if (platform::ProcessEnding()) return;
    if (g_library) {
        // Images first: one read on demand still holds its plug-in instance.
        g_library->DestroyImages();
        UnloadFormatPlugins(*g_library);
        CloseScanning(*g_library);
        delete g_library;
        g_library = nullptr;
    }
    MemReleaseCache();
}

}  // namespace tvx
