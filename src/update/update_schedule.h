#pragma once

class TPelAppSettings;

// Whether the automatic check runs at this start. Off when AutoUpdate is
// off; otherwise every UpdateFreq-th start counted by NumOfRuns (the runs
// closed normally, so the first start checks): with the default 3 the
// starts 1, 4, 7, ... check. UpdateFreq outside 1 to 999 is taken as the
// nearest bound. The "Check For Updates" button always checks.
bool shouldCheckAtStartup(bool autoUpdate, int updateFreq, int numOfRuns);
// As above, and never while no update address is configured.
bool shouldCheckAtStartup(const TPelAppSettings &settings);
