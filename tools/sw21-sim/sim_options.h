#pragma once

#include "sw21_service.h"

#include <string>

namespace sw21sim {

struct Options {
    std::string dataset; // empty: the demo dataset next to the program
    int port = 2143;
    bool http = false;
    std::string certFile;
    std::string keyFile;
    std::string stateFile;
    std::string requestLog;
    int slowMs = 0;
    Faults faults;
};

// Throws std::invalid_argument with a message for the user on bad usage.
Options parseOptions(int argc, char **argv);
const char *usage();

} // namespace sw21sim
