#pragma once

#include <curl/curl.h>

#include <functional>
#include <map>

// Runs libcurl transfers to their end inside a local event loop, so that
// windows keep painting while the program waits; no worker threads. The
// caller holds a BusyScope (see busy_state.h) for as long as it waits.
//
// A wait that does not end with the transfer's own end is never an answer:
// when the loop is ended from outside (the program quits), or the program
// asks the work to stop, run() throws PelCancelledError.
class CurlWait
{
public:
    CurlWait();
    ~CurlWait();
    CurlWait(const CurlWait &) = delete;
    CurlWait &operator=(const CurlWait &) = delete;

    // Runs `easy` until it has finished and returns curl's result for it.
    // `onStep` runs after every step (progress reports); `cancelled` is
    // asked before every step besides the program's own cancel request.
    // With `readTimeoutMs` above 0, a transfer whose request has gone out
    // and that then moves no byte either way for that long ends with
    // CURLE_OPERATION_TIMEDOUT (connecting is the connect time-out's part).
    // Throws PelCancelledError or PelIoError (the library failed).
    CURLcode run(CURL *easy, const std::function<void()> &onStep = {},
                 const std::function<bool()> &cancelled = {}, int readTimeoutMs = 0);

private:
    // One round of curl's work; finished transfers go to m_finished.
    void perform();
    bool step(CURL *easy, const std::function<void()> &onStep);

    CURLM *m_multi = nullptr;
    // Transfers that have ended; a wait started from an event handler
    // while another waits may collect the other's result.
    std::map<CURL *, CURLcode> m_finished;
};
