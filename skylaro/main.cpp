/*
 * Hands the launcher a callback that builds and runs the game.
 */
#include "platform/launcher/launcher.h"
#include "skylaro/game.h"

int main() {
    return plat::runMain("skylaro", [](plat::Platform& p) { skylaro::Skylaro(p).run(); });
}
