/*
 * Passes runMain a callback for the melody menu, which Esc ends through Halt(0).
 */
#include "melody/melody.h"
#include "platform/launcher/launcher.h"

int main(int argc, char** argv) {
    return plat::runMain(argc, argv, "melody", [](plat::Platform& p) { melody::Melody(p).run(); });
}
