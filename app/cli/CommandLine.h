// The whole of dormavik-cli after the Qt application object exists: the arguments read,
// the start-up, the command run. The benchmarks' harness runs it too.
#pragma once

#include <QStringList>

// Each argv entry as Latin-1 characters, one per byte, so that folders come back
// exactly as given; the program name first.
QStringList ArgumentsAsBytes(int argc, char** argv);

// Answers --help and --version, or reports a usage error, or runs the command on this
// machine's file systems (Ctrl+C cancels it). Returns the exit status.
int RunCommandLine(const QStringList& arguments);
