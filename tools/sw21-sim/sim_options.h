#pragma once

#include "command_line.h"
#include "sw21_service.h"

#include <string>

namespace sw21sim {

struct Options {
    std::string dataset; // empty: the demo dataset next to the program
    bool http = false;
    sim::ServerOptions server{2143};
    Faults faults;
};

// Throws std::invalid_argument with a message for the user on bad usage.
Options parseOptions(int argc, char **argv);
const char *usage();

} // namespace sw21sim
