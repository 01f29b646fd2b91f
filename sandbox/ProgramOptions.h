#pragma once
// The pdv-sandbox program's command line.
#include "sandbox/Server.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace sandbox {

// A command line the program refuses; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --backend ADDRESS:PORT [--dfe ADDRESS:PORT] --data DIR [--seed demo|busy]
// [--user U --realm R] [--password P | --password-file FILE]
// The password file's first line is the password ("-" reads it from standard input); a file
// that anyone but its owner may read or change is refused, like a password on the command
// line would be seen by every user.
ServerOptions parseProgramOptions(const std::vector<std::string>& args);
std::string readPasswordFile(const std::string& file);

}  // namespace sandbox
