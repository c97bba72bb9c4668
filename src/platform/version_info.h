#pragma once

#include <QString>

// Marks of a build that the window caption shows.
struct VersionFlags
{
    bool preRelease = false;
    bool debug = false;
    bool specialBuild = false;
    bool privateBuild = false;
};

// The program's own version, "4.0.x.y".
class VersionInfo
{
public:
    virtual ~VersionInfo() = default;
    virtual QString fileVersion() const = 0;
    virtual VersionFlags flags() const { return {}; }
};

// A build without NDEBUG counts as a debug build.
class BuiltInVersion final : public VersionInfo
{
public:
    QString fileVersion() const override;
    VersionFlags flags() const override;
};

class FixedVersion final : public VersionInfo
{
public:
    explicit FixedVersion(QString version, VersionFlags flags = {})
        : m_version(std::move(version)), m_flags(flags) {}
    QString fileVersion() const override { return m_version; }
    VersionFlags flags() const override { return m_flags; }

private:
    QString m_version;
    VersionFlags m_flags;
};
