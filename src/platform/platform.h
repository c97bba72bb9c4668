#pragma once

#include <memory>

class Clock;
class DialogService;
class Launcher;
class RegionalSettings;
class SpecialFolders;
class VersionInfo;

// The desktop services the program uses, reachable from anywhere. The
// program installs the real ones at start; tests install their own.
namespace Platform {

RegionalSettings &regional();
Clock &clock();
SpecialFolders &folders();
DialogService &dialogs();
VersionInfo &version();
Launcher &launcher();

// Each setter takes ownership and returns the one it replaced.
std::unique_ptr<RegionalSettings> setRegional(std::unique_ptr<RegionalSettings> s);
std::unique_ptr<Clock> setClock(std::unique_ptr<Clock> c);
std::unique_ptr<SpecialFolders> setFolders(std::unique_ptr<SpecialFolders> f);
std::unique_ptr<DialogService> setDialogs(std::unique_ptr<DialogService> d);
std::unique_ptr<VersionInfo> setVersion(std::unique_ptr<VersionInfo> v);
std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> l);

} // namespace Platform
