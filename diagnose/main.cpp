#include "diagnose/diagnose.h"
#include "platform/host.h"

int main() {
    return plat::runMain("diagnose", [](plat::Platform& p) { diagnose::Diagnose(p).run(); });
}
