#pragma once

#include <QString>

// The program's own version, "4.0.x.y".
class VersionInfo
{
public:
    virtual ~VersionInfo() = default;
    virtual QString fileVersion() const = 0;
};

class BuiltInVersion final : public VersionInfo
{
public:
    QString fileVersion() const override;
};

class FixedVersion final : public VersionInfo
{
public:
    explicit FixedVersion(QString version) : m_version(std::move(version)) {}
    QString fileVersion() const override { return m_version; }

private:
    QString m_version;
};
