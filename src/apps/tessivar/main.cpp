// tessivar: the document vault client.

#include "shell/InstallationCheck.h"
#include "shell/Program.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char** argv)
{
    // The check runs without a display, for package tests and administrators.
    if (argc == 2 && std::strcmp(argv[1], "--check-installation") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return shell::checkInstallation(out, err);
    }
    return shell::runTessivar(argc, argv);
}
