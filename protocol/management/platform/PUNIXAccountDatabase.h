#pragma once

// The system's account database (passwd through NSS), safe on any thread.

#include <string>

class PUNIXAccountDatabase
{
public:
    // The account with that login name, else the first whose login name
    // equals it but for ASCII case. False when none (or on a lookup error).
    static bool FindAccount(const char* name, std::string& login, std::string& gecos);
};
