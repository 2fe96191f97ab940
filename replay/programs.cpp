// The programs the replay tool can run, by name.
#include <map>

#include "babble/babble.h"
#include "diagnose/diagnose.h"
#include "melody/melody.h"
#include "skylaro/game.h"
#include "spiral/spiral.h"
#include "replay/demo_program.h"
#include "replay/replay_core.h"

namespace replay {
namespace {

template <class Program>
ProgramFactory factoryOf() {
    // The return type is spelled out because make_unique gives a pointer to Program, not to
    // ProgramBase. Each call makes a new program, owned by the caller.
    return [](plat::Platform& p) -> std::unique_ptr<plat::ProgramBase> { return std::make_unique<Program>(p); };
}

const std::map<std::string, ProgramFactory>& registry() {
    // Built on the first call and never changed, so the pointers findProgram gives out stay valid
    // until exit.
    static const std::map<std::string, ProgramFactory> programs = {
        {"demo", factoryOf<DemoProgram>()},      {"skylaro", factoryOf<skylaro::Skylaro>()},
        {"spiral", factoryOf<spiral::Spiral>()}, {"melody", factoryOf<melody::Melody>()},
        {"babble", factoryOf<babble::Babble>()}, {"diagnose", factoryOf<diagnose::Diagnose>()},
    };
    return programs;
}

}  // namespace

const ProgramFactory* findProgram(const std::string& name) {
    const auto& programs = registry();
    auto it = programs.find(name);
    // Names match exactly: "demo" is found, "Demo" gives null.
    return it == programs.end() ? nullptr : &it->second;
}

std::vector<std::string> programNames() {
    std::vector<std::string> names;
    // The map's order makes the list alphabetical: babble, demo, diagnose and so on.
    for (const auto& [name, factory] : registry()) names.push_back(name);
    return names;
}

}  // namespace replay
