/*
 * Holds one replaceable instance of each desktop service in a file-local slot. Each accessor
 * builds the slot's default implementation on first use when nothing was set. Each setter swaps in
 * a new owner and hands back the old one, so a test can put it back afterwards.
 */
#include "platform/platform.h"

#include "platform/clock.h"
#include "platform/dialog_service.h"
#include "platform/launcher.h"
#include "platform/regional_settings.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"

namespace {

template <typename T, typename Default>
struct Slot
{
    std::unique_ptr<T> value;
    T &get()
    {
        // A reference returned here stays valid until the object is replaced and the caller who
        // received it from set destroys it.
        if (!value)
            value = std::make_unique<Default>();
        return *value;
    }
    std::unique_ptr<T> set(std::unique_ptr<T> v)
    {
        // Passing a null pointer empties the slot, so the next get builds a fresh default.
        std::swap(value, v);
        return v;
    }
};

// Until a desktop dialog service is installed, messages go to stderr and
// questions are answered "No".
struct ConsoleDialogs : ScriptedDialogService
{
    ConsoleDialogs() { echoToStderr = true; }
};

Slot<RegionalSettings, SystemRegionalSettings> g_regional;
Slot<Clock, SystemClock> g_clock;
Slot<SpecialFolders, SystemSpecialFolders> g_folders;
Slot<DialogService, ConsoleDialogs> g_dialogs;
Slot<VersionInfo, BuiltInVersion> g_version;
Slot<Launcher, SystemLauncher> g_launcher;

} // namespace

namespace Platform {

RegionalSettings &regional() { return g_regional.get(); }
Clock &clock() { return g_clock.get(); }
SpecialFolders &folders() { return g_folders.get(); }
DialogService &dialogs() { return g_dialogs.get(); }
VersionInfo &version() { return g_version.get(); }
Launcher &launcher() { return g_launcher.get(); }

std::unique_ptr<RegionalSettings> setRegional(std::unique_ptr<RegionalSettings> s) { return g_regional.set(std::move(s)); }
std::unique_ptr<Clock> setClock(std::unique_ptr<Clock> c) { return g_clock.set(std::move(c)); }
std::unique_ptr<SpecialFolders> setFolders(std::unique_ptr<SpecialFolders> f) { return g_folders.set(std::move(f)); }
std::unique_ptr<DialogService> setDialogs(std::unique_ptr<DialogService> d) { return g_dialogs.set(std::move(d)); }
std::unique_ptr<VersionInfo> setVersion(std::unique_ptr<VersionInfo> v) { return g_version.set(std::move(v)); }
std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> l) { return g_launcher.set(std::move(l)); }

} // namespace Platform
