// The internal tests link the core directly, so no loader builds the library
// object: this environment attaches it before the tests and detaches it after,
// which also lets the leak checker see a full teardown.
#include <gtest/gtest.h>

#include "frame/image_library.h"

namespace {
class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { tvx::AttachLibrary(nullptr); }
    void TearDown() override { tvx::DetachLibrary(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
    return RUN_ALL_TESTS();
}
