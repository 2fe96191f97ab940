// The programs the replay tool can run, by name.
#include <map>

#include "tools/demo_program.h"
#include "tools/replay_core.h"

#if SUITE_HAVE_SKYLARO
#include "skylaro/game.h"
#endif
#if SUITE_HAVE_SPIRAL
#include "spiral/spiral.h"
#endif
#if SUITE_HAVE_MELODY
#include "melody/melody.h"
#endif
#if SUITE_HAVE_BABBLE
#include "babble/babble.h"
#endif
#if SUITE_HAVE_DIAGNOSE
#include "diagnose/diagnose.h"
#endif

namespace replay {
namespace {

// Turns a program type into a registry entry: Program needs a constructor taking a Platform& and
// must convert to ProgramBase, and whoever calls the factory owns the new object.
template <class Program>
ProgramFactory factoryOf() {
    return [](plat::Platform& p) -> std::unique_ptr<plat::ProgramBase> { return std::make_unique<Program>(p); };
}

const std::map<std::string, ProgramFactory>& registry() {
    // Built on the first call and never changed afterwards, so pointers to its entries stay good
    // until static destruction. An undefined SUITE_HAVE_ macro counts as 0 and drops its entry.
    static const std::map<std::string, ProgramFactory> programs = {
        {"demo", factoryOf<DemoProgram>()},
#if SUITE_HAVE_SKYLARO
        {"skylaro", factoryOf<skylaro::Skylaro>()},
#endif
#if SUITE_HAVE_SPIRAL
        {"spiral", factoryOf<spiral::Spiral>()},
#endif
#if SUITE_HAVE_MELODY
        {"melody", factoryOf<melody::Melody>()},
#endif
#if SUITE_HAVE_BABBLE
        {"babble", factoryOf<babble::Babble>()},
#endif
#if SUITE_HAVE_DIAGNOSE
        {"diagnose", factoryOf<diagnose::Diagnose>()},
#endif
    };
    return programs;
}

}  // namespace

// The match is exact and case-sensitive; an unknown name gives null, which callers must check
// before calling through the pointer.
const ProgramFactory* findProgram(const std::string& name) {
    const auto& programs = registry();
    auto it = programs.find(name);
    return it == programs.end() ? nullptr : &it->second;
}

// Names come out in the map's sorted order, not as listed above: with just demo and babble built
// in, babble is first.
std::vector<std::string> programNames() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : registry()) names.push_back(name);
    return names;
}

}  // namespace replay
