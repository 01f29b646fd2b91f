/*
 * Turns the argument list into a ServerOptions, or throws UsageError at the first argument it
 * cannot accept. The parser walks the list once as option and value pairs, handing addresses to
 * splitAddress and password files to readPasswordFile. Required options are checked after the
 * walk, so their order on the command line is free.
 */
#include "sandbox/ProgramOptions.h"

#include <sys/stat.h>

#include <fstream>
#include <iostream>

namespace sandbox {

namespace {

bool splitAddress(const std::string& text, std::string& address, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    // At most five digits keeps std::stoi from overflowing; 65536 to 99999 still get through here
    // and fail the final range test.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(digits);
    address = text.substr(0, colon);
    return port <= 65535;
}

// Drops one trailing carriage return, so a file with CRLF line ends gives the same password as one
// with LF.
std::string firstLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::string readPasswordFile(const std::string& file) {
    if (file == "-") {
        if (!std::cin) throw UsageError("cannot read the password from standard input");
        const std::string password = firstLine(std::cin);
        if (password.empty()) throw UsageError("no password on standard input");
        return password;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UsageError("cannot read the password file " + file);
    struct stat st{};
    // Mode 0640 leaves a group bit set and is refused, 0600 passes. The test covers regular files,
    // so a pipe given by path is not judged by its mode bits.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw UsageError("the password file " + file + " may be read by other users (make it mode 0600)");
    const std::string password = firstLine(in);
    if (password.empty()) throw UsageError("the password file " + file + " is empty");
    return password;
}

ServerOptions parseProgramOptions(const std::vector<std::string>& args) {
    ServerOptions options;
    bool haveBackend = false;
    bool havePassword = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Every option takes a value, so this test comes before the name is looked at: an unknown
        // option in last place is reported as lacking its value.
        if (i + 1 >= args.size()) throw UsageError("missing value after " + arg);
        const std::string& value = args[++i];
        if (arg == "--backend") {
            if (!splitAddress(value, options.backendAddress, options.backendPort)) throw UsageError("bad address " + value);
            haveBackend = true;
        } else if (arg == "--dfe") {
            if (!splitAddress(value, options.dfeAddress, options.dfePort)) throw UsageError("bad address " + value);
        } else if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--seed") {
            if (value != "demo" && value != "busy") throw UsageError("unknown seed " + value);
            options.seedDemo = true;
            // Busy sets both flags and demo clears this one, so the last --seed given decides.
            options.seedBusy = value == "busy";
        } else if (arg == "--user") {
            options.user = value;
        } else if (arg == "--realm") {
            options.realm = value;
        } else if (arg == "--password" || arg == "--password-file") {
            // A flag, not a test for an empty password, so that --password "" also counts as
            // given.
            if (havePassword) throw UsageError("give the password once");
            options.password = arg == "--password" ? value : readPasswordFile(value);
            havePassword = true;
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    if (!haveBackend) throw UsageError("--backend is required");
    if (options.dataDir.empty()) throw UsageError("--data is required");
    return options;
}

}  // namespace sandbox
