#pragma once

#include "app/intents/IntentRequest.h"

#include <QString>
#include <QStringList>

namespace quorva {

// The `quorva` command line: a shortcut or widget subcommand, the help, or (without a subcommand)
// the application itself.
struct IntentCommandLine {
    enum class Kind { launchApplication, help, intent, usageError };

    Kind kind = Kind::launchApplication;
    IntentRequest request;
    // For usageError: what was wrong, one line.
    QString error;

    // The arguments after the program name. Arguments that all begin with "-" (Qt's own, the test
    // storage switch) leave them to the application.
    static IntentCommandLine parse(const QStringList& arguments);
    // The subcommands with their shortcut phrases.
    static QString help();
};

} // namespace quorva
