/*
 * Runs the babble menu on the platform that plat::runMain supplies.
 */
#include "babble/babble.h"
#include "platform/launcher/launcher.h"

int main() {
    return plat::runMain("babble", [](plat::Platform& p) { babble::Babble(p).run(); });
}
