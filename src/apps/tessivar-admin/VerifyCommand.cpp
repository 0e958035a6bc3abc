// tessivar-admin verify: checks a vault against its invariants, read-only.

#include "Command.h"

#include "data/ConnectionString.h"
#include "data/Vault.h"
#include "documents/operations/VaultCheck.h"

#include <QJsonObject>

namespace admintool {

// Checks a vault without writing to it and reports each fault. The exit status is exitFailure
// whenever any fault is found, so scripts can test it.
int runVerify(const CommandLine& line)
{
    QCommandLineParser parser;
    const QCommandLineOption rules(QStringLiteral("rules"), QStringLiteral("List the rules checked and stop."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print the faults as a JSON array instead of lines."));
    parser.addOptions({rules, json});
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    const QString usage = QStringLiteral("tessivar-admin verify \"<cs>\" [--json]\n"
                                         "Checks every rule a vault must keep, inflating every stored content; "
                                         "changes nothing.\nPrints what it checked and every fault; exits with 1 "
                                         "when it finds any.");
    // Up to one positional argument is allowed, and none is required, so --rules works without a
    // connection string.
    if (!parseCommandLine(parser, line, usage, 0, 1))
        return exitSuccess;
    // --rules prints each invariant's name and description and returns before the connection
    // string is even looked at.
    if (parser.isSet(rules)) {
        for (const documents::VaultInvariant& rule : documents::VaultCheck::invariants())
            line.out << rule.name << '\t' << rule.description << '\n';
        return exitSuccess;
    }
    if (parser.positionalArguments().isEmpty())
        throw UsageError{QStringLiteral("missing arguments")};

    const data::ConnectionSettings settings = data::ConnectionSettings::parse(parser.positionalArguments()[0]);
    // Read-only: no schema upgrade, no journal switch, no write of any kind.
    const auto backend = data::connectBackend(settings, data::OpenMode::ReadOnly);
    documents::VaultCheck check(*backend, settings.provider);
    const documents::VaultCheckResult result = check.run();

    // The JSON output holds only the faults; the schema version, the counts and the summary line
    // appear only in line mode.
    if (parser.isSet(json)) {
        QJsonArray faults;
        for (const documents::VaultFault& fault : result.faults)
            faults.append(QJsonObject{{QStringLiteral("rule"), fault.invariant},
                                      {QStringLiteral("row"), fault.row},
                                      {QStringLiteral("problem"), fault.problem}});
        printJson(line.out, faults);
    } else {
        line.out << "vault version " << result.schemaVersion << '\n';
        // Each count pairs a kind of checked item with its number, printed as for example "checked
        // 3 documents".
        for (const auto& [what, number] : result.counts)
            line.out << "checked " << number << ' ' << what << '\n';
        for (const documents::VaultFault& fault : result.faults)
            line.out << "FAULT [" << fault.invariant << "] " << fault.row << ": " << fault.problem << '\n';
        line.out << (result.clean() ? QStringLiteral("no faults")
                                    : QStringLiteral("%1 fault(s)").arg(result.faults.size()))
                 << '\n';
    }
    line.out.flush();
    // The status depends only on result.clean(), not on the output format, so --json runs exit the
    // same way as line runs.
    return result.clean() ? exitSuccess : exitFailure;
}

} // namespace admintool
