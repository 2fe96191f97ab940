/*
 * Gives runMain a callback whose temporary Diagnose lives just as long as its run().
 */
#include "diagnose/diagnose.h"
#include "platform/launcher/launcher.h"

int main(int argc, char** argv) {
    return plat::runMain(argc, argv, "diagnose", [](plat::Platform& p) { diagnose::Diagnose(p).run(); });
}
