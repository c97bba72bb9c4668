/*
 * Turns the command line into an Options value. Each option is first offered to the shared
 * server-option parser, then matched against the simulator's own flags, most of which switch on a
 * fault or add a name to one of the fault sets. Sets ignore repeats, so naming the same element
 * twice has no extra effect. Bad input of any kind leaves by std::invalid_argument, whose text is
 * meant for the user alongside usage().
 */
#include "sim_options.h"

#include <stdexcept>
#include <string_view>

namespace sw21sim {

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
    for (sim::CommandLine args(argc, argv); args.next();) {
        const std::string_view arg = args.option();
        // Options shared with the server layer are claimed here first. Anything it leaves falls
        // through to the simulator's own list below, and a name matching neither is an error.
        if (args.takeServerOption(o.server))
            continue;
        // --drop-session-after starts at 1 because 0 means sessions never drop.
        // --account-error-for is parsed as a number and stored as its decimal text, so
        // "--account-error-for 007" matches a request whose trimmed AR_BillingCustomerID is "7",
        // not one that sends "007".
        if (arg == "--dataset")
            o.dataset = args.value();
        else if (arg == "--http")
            o.http = true;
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
            o.faults.dropSessionAfter = args.number(1, 1000000000);
        else if (arg == "--refuse-query")
            o.faults.refusedQueries.insert(args.text());
        else if (arg == "--empty-for")
            o.faults.emptyFor.insert(args.text());
        else if (arg == "--malformed-for")
            o.faults.malformedFor.insert(args.text());
        else if (arg == "--wrong-root-for")
            o.faults.wrongRootFor.insert(args.text());
        else if (arg == "--hang-up-for")
            o.faults.hangUpFor.insert(args.text());
        else if (arg == "--server-error-for")
            o.faults.serverErrorFor.insert(args.text());
        else if (arg == "--account-error-for")
            o.faults.accountErrorFor.insert(QString::number(args.number(0, 2147483647)));
        else if (arg == "--invoice-total-rows")
            o.faults.invoiceTotalRows = args.number(0, 2147483647);
        else
            throw std::invalid_argument("unknown option " + std::string(arg));
    }
    // Server options are checked only after every flag is read, so the order in which they were
    // given does not matter.
    sim::checkServerOptions(o.server);
    // Plain HTTP cannot use a certificate, so asking for both is reported rather than one being
    // silently ignored.
    if (o.http && !o.server.certFile.empty())
        throw std::invalid_argument("--cert and --key need HTTPS; drop --http");
    return o;
}

} // namespace sw21sim
