// The payment gateway's transaction answer: one form-encoded line of
// name=value entries.

#include "fuzz_support.h"

#include "payments/gateway_answer.h"
#include "payments/transact_request.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GatewayAnswer answer;
    try {
        answer = ParseGatewayAnswer(QString::fromUtf8(fuzzBytes(data, size)));
    } catch (const PelFormatError &) {
        return 0;
    }
    // What the run reads of an answer.
    for (const char *name : {"response", "response_code"})
        answer.Number(QLatin1StringView(name));
    for (const char *name : {"responsetext", "authcode", "transactionid", "avsresponse", "cvvresponse"})
        answer.Text(QLatin1StringView(name));
    ResponseCodeText(answer.Number(QStringLiteral("response_code")));

    // Encoded again, the entries read back the same.
    QByteArray line;
    for (const GatewayAnswer::Entry &entry : answer.Entries()) {
        if (!line.isEmpty())
            line += '&';
        line += FormEncode(entry.first) + '=' + FormEncode(entry.second);
    }
    const GatewayAnswer again = ParseGatewayAnswer(QString::fromUtf8(line));
    FUZZ_CHECK(again.Entries() == answer.Entries());
    return 0;
}
