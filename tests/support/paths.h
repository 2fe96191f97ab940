#pragma once
// Where a test finds the source tree (key corpus, goldens) and the build tree
// (program executables): the environment when it says, else the trees this
// test was configured for.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

inline std::filesystem::path sourceDir() {
    const char* dir = std::getenv("SUITE_SOURCE_DIR");
    return dir ? dir : SUITE_SOURCE_DIR;
}

inline std::filesystem::path buildDir() {
    const char* dir = std::getenv("SUITE_BUILD_DIR");
    return dir ? dir : SUITE_BUILD_DIR;
}

// The programs of the build, in the order of its list (build/programs.txt);
// empty when the file cannot be read.
inline std::vector<std::string> programNames() {
    std::ifstream in(buildDir() / "programs.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

}  // namespace test_support
