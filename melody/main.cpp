#include "melody/melody.h"
#include "platform/launcher/launcher.h"

int main(int argc, char** argv) {
    return plat::runMain("melody", argc, argv, [](plat::Platform& p) { melody::Melody(p).run(); });
}
