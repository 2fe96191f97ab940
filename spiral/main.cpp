/*
 * Hands the platform launcher a callback that runs the spiral demo.
 */
#include "platform/launcher/launcher.h"
#include "spiral/spiral.h"

int main(int argc, char** argv) {
    return plat::runMain(argc, argv, "spiral", [](plat::Platform& p) { spiral::Spiral(p).run(); });
}
