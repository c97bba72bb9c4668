#include "fuzz_support.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

void fuzzSetUp()
{
    // A zone with daylight saving, so that local times in its gaps and
    // overlaps are met.
    setenv("TZ", "America/New_York", 1);
    tzset();
    Platform::setRegional(std::make_unique<FixedRegionalSettings>());
    Platform::setClock(std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 13), QTime(10, 0))));
}

void fuzzFail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}
