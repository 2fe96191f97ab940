#include "melody/melody.h"
#include "platform/host.h"

int main() {
    return plat::runMain("melody", [](plat::Platform& p) { melody::Melody(p).run(); });
}
