// tessivar-admin: creates vaults and sets them up and fills them from scripts.
// Each command lives in a file of its own; main only picks it.

#include "Command.h"

#include "platform/Failure.h"

#include <QCoreApplication>

#include <functional>
#include <map>

#ifndef TESSIVAR_VERSION
#error "TESSIVAR_VERSION comes from the top-level CMakeLists.txt"
#endif

namespace {

// Printed to standard output for --help or -h, and to standard error when no command is given or
// the command is unknown.
const char* const overview = "usage: tessivar-admin <command> [arguments] [--help]\n"
                             "\n"
                             "Commands:\n"
                             "  init \"<cs>\" --admin <login> --password <password>   create a vault\n"
                             "  user add|edit|list \"<cs>\" --user <login> ...        manage users\n"
                             "  category add|edit|list \"<cs>\" --user <login> ...    manage categories\n"
                             "  import \"<cs>\" --user <login> --category <description> <file or folder>...\n"
                             "  list \"<cs>\" [--category <description>] [--status <status>]\n"
                             "  history \"<cs>\" <document no>\n"
                             "  verify \"<cs>\" [--json] [--rules]                  check a vault, read-only\n"
                             "\n"
                             "<cs> is a connection string such as \"Provider=SQLite;Data Source=vault.db\".\n"
                             "The password of --user comes from TESSIVAR_PASSWORD or a prompt on a terminal.\n"
                             "Options: --help, --version\n";

} // namespace

int main(int argc, char** argv)
{
    // QCoreApplication must exist before QCoreApplication::arguments() is called below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessivar-admin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSIVAR_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The command word must match a key exactly; std::map::find is case-sensitive, so "Init" is an
    // unknown command.
    const std::map<QString, std::function<int(const admintool::CommandLine&)>> commands{
        {QStringLiteral("init"), admintool::runInit},         {QStringLiteral("user"), admintool::runUser},
        {QStringLiteral("category"), admintool::runCategory}, {QStringLiteral("import"), admintool::runImport},
        {QStringLiteral("list"), admintool::runList},         {QStringLiteral("history"), admintool::runHistory},
        {QStringLiteral("verify"), admintool::runVerify},
    };

    QStringList arguments = QCoreApplication::arguments();
    // value(1) is an empty string when the program is run without arguments.
    const QString first = arguments.value(1);
    // --version and --help are recognised only as the first argument; after a command word they go
    // to that command's parser.
    if (first == QLatin1String("--version")) {
        out << "tessivar-admin " << TESSIVAR_VERSION << '\n';
        return admintool::exitSuccess;
    }
    // With no arguments the overview counts as a usage error (standard error, exitUsage); an
    // explicit --help prints it to standard output with exitSuccess.
    if (first.isEmpty() || first == QLatin1String("--help") || first == QLatin1String("-h")) {
        (first.isEmpty() ? err : out) << overview;
        return first.isEmpty() ? admintool::exitUsage : admintool::exitSuccess;
    }
    const auto command = commands.find(first);
    if (command == commands.end()) {
        err << "tessivar-admin: unknown command \"" << first << "\"\n" << overview;
        return admintool::exitUsage;
    }

    arguments.removeAt(1); // the command's own parser sees the program name, then its arguments
    try {
        // The command receives the shortened argument list and both streams, and its return value
        // becomes the exit status.
        return command->second({arguments, out, err});
    } catch (const admintool::UsageError& usage) {
        err << "tessivar-admin " << first << ": " << usage.message << '\n'
            << "Try \"tessivar-admin " << first << " --help\".\n";
        return admintool::exitUsage;
    } catch (const platform::Failure& failure) {
        err << "tessivar-admin " << first << ": " << failure.message() << '\n';
        return admintool::exitFailure;
    }
}
