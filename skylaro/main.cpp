/*
 * Hands the launcher a callback that builds the game and runs it.
 */
#include "platform/launcher/launcher.h"
#include "skylaro/game.h"

int main(int argc, char** argv) {
    return plat::runMain(argc, argv, "skylaro", [](plat::Platform& p) { skylaro::Skylaro(p).run(); });
}
