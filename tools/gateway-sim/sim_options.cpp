/*
 * Turns the gateway simulator's command line into Options. Each argument is first offered to
 * takeServerOption for the options every simulator shares; the rest are matched here, and anything
 * else throws. Outcome and fault values are checked by the helpers below, and checkServerOptions
 * runs once every option has been read.
 */
#include "sim_options.h"

#include <stdexcept>
#include <string_view>

namespace gatewaysim {

namespace {

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// Accepts exactly "query" or "transact", or any text beginning "order:"; the order id after the
// prefix is not checked, so "order:" alone passes.
QString target(std::string_view option, std::string_view value)
{
    const QString t = text(value);
    if (t != QStringLiteral("query") && t != QStringLiteral("transact") && !t.startsWith(QStringLiteral("order:")))
        throw std::invalid_argument(std::string(option) + " takes query, transact or order:<orderid>");
    return t;
}

// "KEY=CODE" or "KEY=CODE:text".
std::pair<QString, Outcome> outcome(std::string_view option, std::string_view value)
{
    // Splits at the first '=' and then at the first ':' after it, so the text may itself contain
    // colons: "ab1=200:ok:done" gives key "ab1", code 200, text "ok:done". An empty key is refused
    // here, and an empty or out-of-range code is refused by wholeNumber.
    const auto eq = value.find('=');
    if (eq == std::string_view::npos || eq == 0)
        throw std::invalid_argument(std::string(option) + " takes KEY=CODE or KEY=CODE:text");
    std::string_view rest = value.substr(eq + 1);
    Outcome o;
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos) {
        o.text = text(rest.substr(colon + 1));
        rest = rest.substr(0, colon);
    }
    o.code = sim::wholeNumber(option, rest, 100, 999);
    return {text(value.substr(0, eq)), o};
}

} // namespace

const char *usage()
{
    return "usage: gateway-sim [--vault FILE] [--port N] [--cert FILE --key FILE] [--state-file FILE]\n"
           "                   [--request-log FILE] [--slow-ms N] [--untrusted-cert]\n"
           "                   [--outcome VAULTID=CODE[:text]]... [--amount-outcome AMOUNT=CODE[:text]]...\n"
           "                   [--empty-for TARGET]... [--hang-up-for TARGET]... [--server-error-for TARGET]...\n"
           "                   [--malformed-escape] [--vault-error-for VAULTID]...\n"
           "TARGET: query, transact or order:<orderid>\n";
}

Options parseOptions(int argc, char **argv)
{
    Options o;
    for (sim::CommandLine args(argc, argv); args.next();) {
        const std::string_view arg = args.option();
        if (args.takeServerOption(o.server))
            continue;
        if (arg == "--vault")
            o.vault = args.value();
        else if (arg == "--untrusted-cert")
            o.untrustedCert = true;
        else if (arg == "--outcome") {
            auto [key, out] = outcome(arg, args.value());
            // Vault ids are upper-cased to match the keys VaultData::load stores; amounts are kept
            // as typed. A repeated key replaces the earlier one, so the last option wins.
            o.customerOutcomes.insert(key.toUpper(), out);
        } else if (arg == "--amount-outcome") {
            auto [key, out] = outcome(arg, args.value());
            o.amountOutcomes.insert(key, out);
        } else if (arg == "--empty-for")
            o.faults.emptyFor.insert(target(arg, args.value()));
        else if (arg == "--hang-up-for")
            o.faults.hangUpFor.insert(target(arg, args.value()));
        else if (arg == "--server-error-for")
            o.faults.serverErrorFor.insert(target(arg, args.value()));
        else if (arg == "--malformed-escape")
            o.faults.malformedEscape = true;
        else if (arg == "--vault-error-for")
            o.faults.vaultErrorFor.insert(args.text().toUpper());
        else
            throw std::invalid_argument("unknown option " + std::string(arg));
    }
    sim::checkServerOptions(o.server);
    return o;
}

} // namespace gatewaysim
