#pragma once

#include <QString>

class TPelAppSettings;

// The checks the welcome screen runs before the user may go on: a usable
// current profile with tested server settings, and Payscape settings that
// cannot collide between profiles. Returns the message of the first check
// that fails, or an empty text when all pass.
QString ReadinessProblem(const TPelAppSettings &settings);
