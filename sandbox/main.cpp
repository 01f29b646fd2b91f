// pdv-sandbox --backend ADDRESS:PORT [--dfe ADDRESS:PORT] --data DIR [--seed demo|busy]
//             [--user U --realm R] [--password P | --password-file FILE|-]
#include "sandbox/ProgramOptions.h"
#include "sandbox/Server.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    sandbox::ServerOptions options;
    try {
        options = sandbox::parseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const sandbox::UsageError& e) {
        std::cerr << "pdv-sandbox: " << e.what() << "\n"
                  << "usage: pdv-sandbox --backend ADDRESS:PORT [--dfe ADDRESS:PORT] --data DIR [--seed demo|busy]\n"
                     "                   [--user U --realm R] [--password P | --password-file FILE|-]\n";
        return 2;
    }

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
    } catch (const sandbox::BindError& e) {
        // Told apart from other failures, so that a caller can try another address.
        std::cerr << "pdv-sandbox: " << e.what() << "\n";
        return sandbox::kExitAddressInUse;
    } catch (const std::exception& e) {
        std::cerr << "pdv-sandbox: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
