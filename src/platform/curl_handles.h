#pragma once

#include <QByteArray>

#include <curl/curl.h>

#include <memory>

// Owners of libcurl's handles, so that every way out of a transfer frees them.
struct CurlEasyDeleter { void operator()(CURL *h) const { curl_easy_cleanup(h); } };
struct CurlListDeleter { void operator()(curl_slist *l) const { curl_slist_free_all(l); } };
struct CurlMimeDeleter { void operator()(curl_mime *m) const { curl_mime_free(m); } };
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// An answer's body, refused once it would grow beyond `limit` bytes.
struct CurlAnswer
{
    QByteArray body;
    qint64 limit = 0;
    bool tooLarge = false;
};

// CURLOPT_WRITEFUNCTION for a CurlAnswer passed as CURLOPT_WRITEDATA.
size_t CollectCurlAnswer(char *data, size_t size, size_t count, void *answer);

// Throws PelIoError with libcurl's general text when `code` is a failure.
void CheckCurl(CURLcode code);
