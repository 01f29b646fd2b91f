// pdv-sandbox --backend ADDRESS:PORT [--dfe ADDRESS:PORT] --data DIR [--seed demo]
//             [--user U --realm R --password P]
#include "sandbox/Server.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int usage(const std::string& error) {
    std::cerr << "pdv-sandbox: " << error << "\n"
              << "usage: pdv-sandbox --backend ADDRESS:PORT [--dfe ADDRESS:PORT] --data DIR [--seed demo]\n"
                 "                   [--user U --realm R --password P]\n";
    return 2;
}

bool splitAddress(const std::string& text, std::string& address, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(digits);
    address = text.substr(0, colon);
    return port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    sandbox::ServerOptions options;
    bool haveBackend = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--backend") {
            if (!splitAddress(value, options.backendAddress, options.backendPort)) return usage("bad address " + value);
            haveBackend = true;
        } else if (arg == "--dfe") {
            if (!splitAddress(value, options.dfeAddress, options.dfePort)) return usage("bad address " + value);
        } else if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--seed") {
            if (value != "demo") return usage("unknown seed " + value);
            options.seedDemo = true;
        } else if (arg == "--user") {
            options.user = value;
        } else if (arg == "--realm") {
            options.realm = value;
        } else if (arg == "--password") {
            options.password = value;
        } else {
            return usage("unknown option " + arg);
        }
    }
    if (!haveBackend) return usage("--backend is required");
    if (options.dataDir.empty()) return usage("--data is required");

    // The serving threads inherit this mask, so only sigwait below sees the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        sandbox::Server server(options);
        server.start();
        std::cout << "pdv-sandbox: backend on " << options.backendAddress << ":" << server.backendPort() << "\n";
        if (!options.dfeAddress.empty())
            std::cout << "pdv-sandbox: DFe service on " << options.dfeAddress << ":" << server.dfePort() << "\n";
        std::cout.flush();
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
        std::cout << "pdv-sandbox: stopped by signal " << received << "\n";
    } catch (const std::exception& e) {
        std::cerr << "pdv-sandbox: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
