#pragma once

#include <QTextStream>

namespace shell {

// What `tessivar --check-installation` does, without windows: reads the
// history report layout, saves the options as they are (which creates the
// settings folder of an installed program), and prints where both are.
// Returns 0 when both worked, 1 otherwise with the reason on `err`.
int checkInstallation(QTextStream& out, QTextStream& err);

} // namespace shell
