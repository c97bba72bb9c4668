#include "sim_options.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace sw21sim {

namespace {

int number(std::string_view option, std::string_view text, int min, int max)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw std::invalid_argument(std::string(option) + " needs a whole number from " + std::to_string(min)
                                    + " to " + std::to_string(max));
    }
    return value;
}

QString element(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

const char *usage()
{
    return "usage: sw21-sim [--dataset FILE] [--port N] [--http] [--cert FILE --key FILE]\n"
           "                [--state-file FILE] [--request-log FILE] [--refuse-agent] [--refuse-user]\n"
           "                [--empty-answers] [--malformed] [--overcount] [--drop-session-after N]\n"
           "                [--slow-ms N] [--refuse-query ELEMENT]...\n"
           "                [--empty-for ELEMENT]... [--malformed-for ELEMENT]...\n"
           "                [--wrong-root-for ELEMENT]... [--hang-up-for ELEMENT]...\n"
           "                [--server-error-for ELEMENT]... [--account-error-for CUSTOMER]...\n"
           "                [--invoice-total-rows N]\n";
}

Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--dataset")
            o.dataset = value();
        else if (arg == "--port")
            o.port = number(arg, value(), 0, 65535);
        else if (arg == "--http")
            o.http = true;
        else if (arg == "--cert")
            o.certFile = value();
        else if (arg == "--key")
            o.keyFile = value();
        else if (arg == "--state-file")
            o.stateFile = value();
        else if (arg == "--request-log")
            o.requestLog = value();
        else if (arg == "--refuse-agent")
            o.faults.refuseAgent = true;
        else if (arg == "--refuse-user")
            o.faults.refuseUser = true;
        else if (arg == "--empty-answers")
            o.faults.emptyAnswers = true;
        else if (arg == "--malformed")
            o.faults.malformed = true;
        else if (arg == "--overcount")
            o.faults.overcount = true;
        else if (arg == "--drop-session-after")
            o.faults.dropSessionAfter = number(arg, value(), 1, 1000000000);
        else if (arg == "--slow-ms")
            o.slowMs = number(arg, value(), 0, 3600000);
        else if (arg == "--refuse-query")
            o.faults.refusedQueries.insert(element(value()));
        else if (arg == "--empty-for")
            o.faults.emptyFor.insert(element(value()));
        else if (arg == "--malformed-for")
            o.faults.malformedFor.insert(element(value()));
        else if (arg == "--wrong-root-for")
            o.faults.wrongRootFor.insert(element(value()));
        else if (arg == "--hang-up-for")
            o.faults.hangUpFor.insert(element(value()));
        else if (arg == "--server-error-for")
            o.faults.serverErrorFor.insert(element(value()));
        else if (arg == "--account-error-for")
            o.faults.accountErrorFor.insert(QString::number(number(arg, value(), 0, 2147483647)));
        else if (arg == "--invoice-total-rows")
            o.faults.invoiceTotalRows = number(arg, value(), 0, 2147483647);
        else
            throw std::invalid_argument("unknown option " + std::string(arg));
    }
    if (o.certFile.empty() != o.keyFile.empty())
        throw std::invalid_argument("--cert and --key go together");
    if (o.http && !o.certFile.empty())
        throw std::invalid_argument("--cert and --key need HTTPS; drop --http");
    return o;
}

} // namespace sw21sim
