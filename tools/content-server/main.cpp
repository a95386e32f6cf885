// vlx-content-server: the development content server. Serves a catalogue folder with every
// request the launcher makes, on loopback unless told otherwise, until interrupted.

#include "DevContentServer.h"

#include "engine/Log.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

// Parses the options, blocks the stop signals, starts the server, applies the faults and then
// waits for a signal. Start comes after the blocking because new threads inherit the signal mask
// of the thread that creates them.
int main(int argc, char** argv)
{
    CLI::App app{"Development content server of the launcher"};
    contentserver::DevContentServer::Options options;
    std::vector<std::string> faults;
    app.add_option("--catalogue", options.catalogue, "catalogue folder (catalogue.json and the published files)")
        ->required()
        ->check(CLI::ExistingDirectory);
    // A port beyond 65535 would be cut to 16 bits by the socket layer and listen elsewhere, and
    // the number parser would read "0x5000" as hexadecimal: only plain decimal digits are taken.
    const CLI::Validator decimal(
        [](std::string& text) {
            // An empty result tells CLI11 that the value is accepted; other text is the error
            // shown. "8642" passes, "0x5000" fails on the x and "-1" on the minus sign, while
            // "70000" passes here and is refused by the Range check.
            const bool digits = !text.empty() &&
                                text.find_first_not_of("0123456789") == std::string::npos;
            return digits ? std::string() : "expected a decimal port number, not \"" + text + "\"";
        },
        "DECIMAL");
    app.add_option("--port", options.port, "port to listen on, 1 to 65535 (0: any free port)")
        ->default_val(8642)
        ->check(decimal)
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", options.bindAddress, "address to listen on")->default_val("127.0.0.1");
    app.add_option("--public-address", options.publicAddress,
                   "address put into answers' \"uri\" and \"icon\" (default: from each request's Host)");
    app.add_option("--files-base", options.filesBase,
                   "address of the web server that publishes apk/ and img/apkicons/, put into answers' \"uri\" "
                   "and \"icon\" (default: this server)");
    app.add_option("--state", options.state,
                   "SQLite file keeping the content lists, install records and status reports (:memory: keeps them "
                   "until the end)")
        ->default_val("var/content-server.db");
    app.add_option("--fault", faults, "PATH=FAULT, repeatable; FAULT is delay:MS, status:CODE, notjson, emptyjson, "
                                      "stall[:BYTES], drip:BYTES_PER_S, drop, truncate, cut:PERCENT or noranges; a PATH ending in * is a prefix");
    CLI11_PARSE(app, argc, argv);

    // Block the stop signals before any thread starts, so that only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A blocked signal stays pending, so an interrupt that comes during start-up is not lost:
    // sigwait picks it up as soon as it is reached.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    contentserver::DevContentServer server;
    std::string error;
    if (!server.Start(options, error)) {
        std::cerr << "vlx-content-server: " << error << "\n";
        return 1;
    }
    // The faults are set on the server once it has started, so a request that comes in at once may
    // still be answered without them. One bad item ends the program with code 1.
    for (const std::string& item : faults) {
        // Splits at the last equals sign, so the path may contain one itself: "/a?x=1=drop" gives
        // the path "/a?x=1" and the fault "drop".
        const std::size_t equals = item.rfind('=');
        auto fault = equals == std::string::npos ? std::nullopt
                                                 : contentserver::ServerFault::Parse(item.substr(equals + 1), error);
        if (!fault) {
            // Without an equals sign Parse did not run and error holds nothing about this item, so
            // the message is chosen here.
            std::cerr << "vlx-content-server: --fault " << item << ": "
                      << (equals == std::string::npos ? "expected PATH=FAULT" : error) << "\n";
            return 1;
        }
        server.SetFault(item.substr(0, equals), *fault);
        engine::Log::Info("fault {} on {}", fault->ToString(), item.substr(0, equals));
    }
    if (options.bindAddress != "127.0.0.1" && options.bindAddress != "localhost") {
        engine::Log::Error("listening on {}: the /_dev/ control paths are reachable from the network",
                           options.bindAddress);
    }
    engine::Log::Info("serving {} on {}", options.catalogue.string(), server.Address());

    int received = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives. Both lead to the same orderly stop,
    // so received is not looked at.
    sigwait(&signals, &received);
    engine::Log::Info("stopping");
    server.Stop();
    return 0;
}
