// The update information page: HTML read line by line for META items,
// and the published version compared with the running one.

#include "fuzz_support.h"

#include "update/update_info_page.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const UpdatePageItems items = readUpdatePage(fuzzBytes(data, size));
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        FUZZ_CHECK(!it.key().isEmpty());

    // The comparison is an order: antisymmetric, and every version equals itself.
    const QString published = items.value(UpdateTags::Version);
    const QString running = QStringLiteral("4.0.16.55");
    const int c = compareVersions(published, running);
    FUZZ_CHECK(compareVersions(running, published) == -c);
    FUZZ_CHECK(compareVersions(published, published) == 0);
    return 0;
}
