/*
 * Hands the launcher a callback that builds the spiral and runs it.
 */
#include "platform/launcher/launcher.h"
#include "spiral/spiral.h"

int main() {
    return plat::runMain("spiral", [](plat::Platform& p) { spiral::Spiral(p).run(); });
}
