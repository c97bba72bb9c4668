#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: fixed regional settings, clock and time zone,
// so that a finding repeats on any machine.
void fuzzSetUp();

// A broken property is a finding: prints it and aborts.
[[noreturn]] void fuzzFail(const char *what, const char *file, int line);
#define FUZZ_CHECK(condition)                               \
    do {                                                    \
        if (!(condition))                                   \
            fuzzFail(#condition, __FILE__, __LINE__);       \
    } while (false)

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
