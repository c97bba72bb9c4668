#include "platform/curl_wait.h"

#include "platform/busy_state.h"
#include "platform/errors.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>

namespace {

// How long one step waits for the sockets before the window gets a turn.
constexpr int kPollMs = 10;

// Bytes the transfer has moved either way, or -1 while no part of the
// request has gone out yet.
curl_off_t movedBytes(CURL *easy)
{
    long request = 0;
    if (curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request) != CURLE_OK || request <= 0)
        return -1;
    curl_off_t down = 0;
    curl_off_t up = 0;
    long headers = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    return curl_off_t(request) + down + up + curl_off_t(headers);
}

// Measured by ourselves rather than by curl's low-speed check, whose
// speed over the last seconds still counts the request just sent and so
// ends a silent answer up to several seconds late.
class ReadClock
{
public:
    ReadClock(CURL *easy, int timeoutMs) : m_easy(easy), m_timeoutMs(timeoutMs) {}

    bool expired()
    {
        if (m_timeoutMs <= 0)
            return false;
        const curl_off_t moved = movedBytes(m_easy);
        if (moved < 0)
            return false;
        if (moved != m_moved || !m_since.isValid()) {
            m_moved = moved;
            m_since.start();
            return false;
        }
        return m_since.elapsed() >= m_timeoutMs;
    }

private:
    CURL *m_easy;
    int m_timeoutMs;
    curl_off_t m_moved = -1;
    QElapsedTimer m_since;
};

} // namespace

CurlWait::CurlWait()
    : m_multi(curl_multi_init())
{
    if (!m_multi)
        throw PelIoError(QStringLiteral("The network library could not be started."));
}

CurlWait::~CurlWait()
{
    curl_multi_cleanup(m_multi);
}

void CurlWait::perform()
{
    int running = 0;
    if (curl_multi_perform(m_multi, &running) != CURLM_OK)
        throw PelIoError(QStringLiteral("The network library failed."));
    int queued = 0;
    while (CURLMsg *msg = curl_multi_info_read(m_multi, &queued)) {
        if (msg->msg == CURLMSG_DONE)
            m_finished[msg->easy_handle] = msg->data.result;
    }
}

bool CurlWait::step(CURL *easy, const std::function<void()> &onStep)
{
    perform();
    bool finished = m_finished.count(easy) != 0;
    if (!finished) {
        // What arrives within the step's time is read at once rather than
        // after a turn of the event loop, so an answer usually ends within
        // one step; the window still gets its turn every kPollMs.
        QDeadlineTimer deadline(kPollMs);
        int ready = 0;
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, &ready);
        while (ready > 0 && !finished) {
            perform();
            finished = m_finished.count(easy) != 0;
            const int left = int(deadline.remainingTime());
            if (finished || left <= 0)
                break;
            curl_multi_poll(m_multi, nullptr, 0, left, &ready);
        }
    }
    // After the step's last read, so that progress reports see the end too.
    if (onStep)
        onStep();
    return finished;
}

CURLcode CurlWait::run(CURL *easy, const std::function<void()> &onStep, const std::function<bool()> &cancelled,
                       int readTimeoutMs)
{
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
        throw PelIoError(QStringLiteral("The network library could not be started."));
    const auto stopWanted = [&] { return BusyState::instance().cancelRequested() || (cancelled && cancelled()); };

    ReadClock clock(easy, readTimeoutMs);
    bool timedOut = false;
    const auto stepOnce = [&] {
        if (step(easy, onStep))
            return true;
        timedOut = clock.expired();
        return timedOut;
    };

    bool done = false;
    std::exception_ptr failure;
    try {
        done = !stopWanted() && stepOnce();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!done && !failure && !stopWanted()) {
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            // Nothing may be thrown through the event loop.
            try {
                if (stopWanted())
                    loop.quit();
                else if (stepOnce()) {
                    done = true;
                    loop.quit();
                }
            } catch (...) {
                failure = std::current_exception();
                loop.quit();
            }
        });
        timer.start();
        // Returns early when the program quits: `done` then stays false.
        loop.exec();
    }
    curl_multi_remove_handle(m_multi, easy);
    const auto found = m_finished.find(easy);
    const CURLcode result = timedOut ? CURLE_OPERATION_TIMEDOUT
                            : found != m_finished.end() ? found->second
                                                        : CURLE_OK;
    if (found != m_finished.end())
        m_finished.erase(found);
    if (failure)
        std::rethrow_exception(failure);
    if (!done)
        throw PelCancelledError();
    return result;
}
