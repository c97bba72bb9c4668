/*
 * Stores one hook in a function-local static; each BusyCursorScope calls it with true when made
 * and false when destroyed, if one is set.
 */
#include "platform/busy_cursor.h"

namespace {
BusyCursor::Hook &hook()
{
    static BusyCursor::Hook h;
    return h;
}
} // namespace

BusyCursor::Hook BusyCursor::SetHook(Hook h)
{
    Hook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

BusyCursorScope::BusyCursorScope()
{
    if (hook())
        hook()(true);
}

BusyCursorScope::~BusyCursorScope()
{
    if (hook())
        hook()(false);
}
