// The saved corpus of random key scripts (tools/make_key_corpus.py): every
// script runs to an end the platform gives (a program's own exit, a typed
// value that is not a number, Ctrl-Break, or the tool's stop), never a
// crash, and runs the same way twice. The sanitizer build runs these in CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "replay/replay_core.h"
#include "support/paths.h"

namespace {

struct CorpusScript {
    std::string program;
    std::string name;
    std::string keys;
};

std::vector<CorpusScript> loadCorpus() {
    const std::filesystem::path dir = test_support::sourceDir() / "tests" / "corpus";
    std::vector<CorpusScript> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".keys") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string keys = text.str();
        std::erase(keys, '\n');
        const std::string stem = entry.path().stem().string();
        scripts.push_back({stem.substr(0, stem.find('-')), stem, keys});
    }
    std::sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return scripts;
}

TEST(KeyCorpus, EveryScriptEndsAsThePlatformEndsProgramsAndRepeatsExactly) {
    const auto scripts = loadCorpus();
    ASSERT_GE(scripts.size(), 50u) << "the corpus is missing: run tools/make_key_corpus.py";
    const std::set<int> endings = {0, 1, 106, 255, plat::HeadlessBackend::kStopped};
    std::set<std::string> programs;
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        programs.insert(script.program);
        const replay::Run first = replay::runInMemory(script.program, script.keys);
        EXPECT_TRUE(endings.count(first.status)) << "exit status " << first.status;
        const replay::Run second = replay::runInMemory(script.program, script.keys);
        EXPECT_EQ(second.status, first.status);
        EXPECT_EQ(second.clock, first.clock);
        EXPECT_EQ(second.text, first.text);
        EXPECT_TRUE(second.pixels == first.pixels);
        EXPECT_EQ(second.sound, first.sound);
    }
    // Every program of the list has its scripts, and no script is for another.
    const auto listed = test_support::programNames();
    ASSERT_FALSE(listed.empty()) << "no programs.txt in " << test_support::buildDir();
    EXPECT_EQ(programs, (std::set<std::string>(listed.begin(), listed.end())))
        << "the corpus is not that of the programs listed: run tools/make_key_corpus.py";
}

}  // namespace
