#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The readers that take bytes from outside the program, each behind one
// entry point that the libFuzzer harnesses and the regression replay share.
// An entry point returns normally for any input the reader refuses with a
// platform::Failure; a crash, a sanitizer report or a broken round trip
// (reported through qFatal) is a fault.
namespace fuzz {

// Every target name, as used for fuzz/regressions/<name>/.
QStringList targetNames();

// Feeds data to the named target; false for an unknown name.
bool runTarget(const QString& name, const QByteArray& data);

void container(const QByteArray& data);
void iniFile(const QByteArray& data);
void connectionString(const QByteArray& data);
void datasetFilter(const QByteArray& data);
void reportLayout(const QByteArray& data);

} // namespace fuzz
