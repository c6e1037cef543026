// Runs every registered benchmark with the library object built first, as
// it is in a host process.
#include <benchmark/benchmark.h>

#include "frame/image_library.h"

int main(int argc, char** argv) {
    tvx::AttachLibrary(nullptr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tvx::DetachLibrary();
    return 0;
}
