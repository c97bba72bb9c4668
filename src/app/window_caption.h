#pragma once

#include <QString>

class TPelProfile;
class VersionInfo;

// "Pellucan - 4.0.16", the build's marks, then " | Profile Name: " and the
// profile's name, or "NOT VALID" without a profile.
QString MainWindowCaption(const VersionInfo &version, const TPelProfile *profile);
