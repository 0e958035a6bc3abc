// tessivar: the document vault client.

#include "shell/Program.h"

int main(int argc, char** argv)
{
    return shell::runTessivar(argc, argv);
}
