/*
 * Tests the startup check decision, first as a pure function of the auto-update flag, the
 * frequency and the run count, then as read through TPelAppSettings from an encrypted settings
 * file. A second test traces where the update address comes from: it is empty by default, comes
 * from the system pellucan.conf when that file sets it, and comes from the settings once the
 * settings set it, surviving a reopen.
 */
#include "update/update_schedule.h"

#include "settings/app_settings.h"
#include "test_platform.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(UpdateSchedule, AutomaticCheckFollowsAutoUpdateAndFrequency)
{
    struct Case
    {
        bool autoUpdate;
        int freq;
        int runs;
        bool check;
    };
    // Each row is the flag, frequency, run count and expected answer; with frequency 3 a check
    // happens at runs 0, 3 and 6 but not at 1 or 2, frequencies 1, 0 and -4 always check, 5000
    // checks at 999 but not at 998, a negative run count checks, and the flag set to false never
    // checks.
    const Case cases[] = {
        {true, 3, 0, true},  {true, 3, 1, false}, {true, 3, 2, false}, {true, 3, 3, true},
        {true, 3, 6, true},  {true, 1, 5, true},  {true, 0, 5, true},   {true, -4, 7, true},
        {true, 5000, 999, true}, {true, 5000, 998, false}, {true, 3, -2, true},
        {false, 1, 0, false}, {false, 3, 3, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shouldCheckAtStartup(c.autoUpdate, c.freq, c.runs), c.check)
            << c.autoUpdate << " freq " << c.freq << " runs " << c.runs;
}

TEST(UpdateSchedule, ReadsTheSettingsFile)
{
    TestPlatform platform;
    // NumOfRuns=4 with UpdateFreq=2 makes this run due, and the URL is present, so the first check
    // is true until auto-update is switched off.
    writeEncrypted(platform.dataFolder() + QStringLiteral("pellucan.ini"),
                   "[Setting]\r\nNumOfRuns=4\r\n[Updater]\r\nAutoUpdate=1\r\nUpdateFreq=2\r\n"
                   "UpdateURL=https://updates.example.com/current.html\r\n");
    {
        TPelAppSettings settings;
        EXPECT_TRUE(shouldCheckAtStartup(settings));
        settings.SetAutoUpdate(false);
        EXPECT_FALSE(shouldCheckAtStartup(settings));
    }
}

TEST(UpdateUrlSetting, NoBuiltInAddressTheSystemConfigurationOrPellucanIniSetsIt)
{
    TestPlatform platform;
    writeEncrypted(platform.dataFolder() + QStringLiteral("pellucan.ini"),
                   "[Setting]\r\nNumOfRuns=0\r\n[Updater]\r\nAutoUpdate=1\r\nUpdateFreq=1\r\n");
    {
        TPelAppSettings settings;
        EXPECT_TRUE(settings.UpdateURL().isEmpty());
        EXPECT_FALSE(shouldCheckAtStartup(settings)); // due, but nowhere to ask
    }
    QDir().mkpath(platform.folders->config);
    // The system configuration lives in the platform's config folder; the spaces around the value
    // must be trimmed, as the check at 384 shows.
    QFile conf(platform.folders->config + QStringLiteral("pellucan.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("; the package leaves it empty\n[Updater]\nUpdateURL= https://updates.example.com/a.html \n");
    conf.close();
    {
        TPelAppSettings settings;
        EXPECT_EQ(settings.UpdateURL(), QStringLiteral("https://updates.example.com/a.html"));
        EXPECT_TRUE(shouldCheckAtStartup(settings));
        settings.SetUpdateURL(QStringLiteral("https://updates.example.com/b.html"));
    }
    // A fresh settings object reads b.html, so a value set through the settings outlasts the
    // object and takes precedence over the address in pellucan.conf.
    TPelAppSettings reopened;
    EXPECT_EQ(reopened.UpdateURL(), QStringLiteral("https://updates.example.com/b.html"));
}

} // namespace
