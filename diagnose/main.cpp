/*
 * Runs the name-scoring loop on the platform that plat::runMain supplies.
 */
#include "diagnose/diagnose.h"
#include "platform/launcher/launcher.h"

int main() {
    return plat::runMain("diagnose", [](plat::Platform& p) { diagnose::Diagnose(p).run(); });
}
