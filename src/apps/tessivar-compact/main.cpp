// tessivar-compact: the smaller edition of the client, on the same vault
// and Ini files. What differs is in src/compact.

#include "shell/Program.h"

int main(int argc, char** argv)
{
    return shell::runTessivar(argc, argv, compact::Edition::Compact);
}
