#pragma once
#include <map>
#include <string>

namespace sandbox {

// Server side of the pre-computed HTTP Digest header (RFC 2617, qop "auth").
struct DigestCredentials {
    std::string user;
    std::string realm;
    std::string password;
};

// The parameters of an "Authorization: Digest ..." value, names in lower case; false when
// the value is not a Digest header.
bool parseDigestHeader(const std::string& header, std::map<std::string, std::string>& params);

std::string md5Hex(const std::string& text);

// True when the header was made with these credentials for this verb and route.
bool checkDigest(const std::string& header, const std::string& method, const std::string& route,
                 const DigestCredentials& credentials);

}  // namespace sandbox
