/*
 * Decides from the settings whether this start of the program runs the automatic update check.
 */
#include "update/update_schedule.h"

#include "settings/app_settings.h"

#include <algorithm>

bool shouldCheckAtStartup(bool autoUpdate, int updateFreq, int numOfRuns)
{
    if (!autoUpdate)
        return false;
    const int every = std::clamp(updateFreq, 1, 999);
    // A negative run count is taken as 0, so that start checks.
    return std::max(numOfRuns, 0) % every == 0;
}

bool shouldCheckAtStartup(const TPelAppSettings &settings)
{
    if (settings.UpdateURL().isEmpty())
        return false;
    return shouldCheckAtStartup(settings.AutoUpdate(), settings.UpdateFreq(), settings.NumOfRuns());
}
