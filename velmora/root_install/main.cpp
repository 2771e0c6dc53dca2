// The root step of an update (/usr/lib/velmora-host/install-update), run by pkexec as root.
#include "velmora/root_install/root_install.h"

int main(int argc, char** argv) { return velmora::root_install::run(argc, argv); }
