/*
 * Hands runMain a callback that runs the phrase menu on the platform it receives.
 */
#include "babble/babble.h"
#include "platform/launcher/launcher.h"

int main(int argc, char** argv) {
    return plat::runMain(argc, argv, "babble", [](plat::Platform& p) { babble::Babble(p).run(); });
}
