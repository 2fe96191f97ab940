#pragma once
// Where a test finds the source tree (key corpus, goldens) and the build tree
// (program executables): the environment when it says, else the trees this
// test was configured for.
#include <cstdlib>
#include <filesystem>

namespace test_support {

inline std::filesystem::path sourceDir() {
    const char* dir = std::getenv("SUITE_SOURCE_DIR");
    return dir ? dir : SUITE_SOURCE_DIR;
}

inline std::filesystem::path buildDir() {
    const char* dir = std::getenv("SUITE_BUILD_DIR");
    return dir ? dir : SUITE_BUILD_DIR;
}

}  // namespace test_support
