/*
 * Runs the melody menu on the platform that plat::runMain supplies.
 */
#include "melody/melody.h"
#include "platform/launcher/launcher.h"

int main() {
    return plat::runMain("melody", [](plat::Platform& p) { melody::Melody(p).run(); });
}
