#pragma once

#include "command_line.h"
#include "gateway_service.h"
#include "vault_data.h"

#include <QHash>
#include <string>

namespace gatewaysim {

struct Options {
    std::string vault; // empty: the demo vault next to the program
    sim::ServerOptions server{8443};
    // Serve another certificate than the one the state file names.
    bool untrustedCert = false;
    Faults faults;
    // Added to, and taking precedence over, the vault file's outcomes.
    QHash<QString, Outcome> customerOutcomes;
    QHash<QString, Outcome> amountOutcomes;
};

// Throws std::invalid_argument with a message for the user on bad usage.
Options parseOptions(int argc, char **argv);
const char *usage();

} // namespace gatewaysim
