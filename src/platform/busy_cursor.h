#pragma once

#include <functional>

// Shows the hourglass while core code waits. The window layer installs the
// hook; without one (tests, tools) nothing is shown.
namespace BusyCursor {
using Hook = std::function<void(bool busy)>;
// Returns the hook it replaced.
Hook SetHook(Hook hook);
} // namespace BusyCursor

// The hourglass for the life of the object.
class BusyCursorScope
{
public:
    BusyCursorScope();
    ~BusyCursorScope();
    BusyCursorScope(const BusyCursorScope &) = delete;
    BusyCursorScope &operator=(const BusyCursorScope &) = delete;
};
