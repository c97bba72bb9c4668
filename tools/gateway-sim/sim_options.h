#pragma once

#include "gateway_service.h"
#include "vault_data.h"

#include <QHash>
#include <string>

namespace gatewaysim {

struct Options {
    std::string vault; // empty: the demo vault next to the program
    int port = 8443;
    std::string certFile;
    std::string keyFile;
    std::string stateFile;
    std::string requestLog;
    int slowMs = 0;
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
