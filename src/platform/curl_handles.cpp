/*
 * Gathers a transfer's body into a CurlAnswer up to its limit and turns libcurl failures into
 * PelIoError.
 */
#include "platform/curl_handles.h"

#include "platform/errors.h"

size_t CollectCurlAnswer(char *data, size_t size, size_t count, void *user)
{
    auto *answer = static_cast<CurlAnswer *>(user);
    const size_t bytes = size * count;
    // Limit 1000, body 900, chunk 200: tooLarge is set and curl aborts with a write error.
    if (answer->body.size() + qint64(bytes) > answer->limit) {
        answer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    answer->body.append(data, qsizetype(bytes));
    return bytes;
}

void CheckCurl(CURLcode code)
{
    if (code != CURLE_OK)
        throw PelIoError(QString::fromUtf8(curl_easy_strerror(code)));
}
