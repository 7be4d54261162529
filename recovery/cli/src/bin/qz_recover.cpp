// qz_recover: finds a tablet in USB recovery mode and restores or resets it.

#include "recovery.h"

#include <curl/curl.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Any exception escaping a library is a broken invariant: an internal failure.
    try {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            std::fputs("Failed building the Runtime\n", stderr);
            return 101;
        }
        std::vector<std::string> arguments(argv, argv + argc);
        const int status = qzrecover::runRecoveryTool(std::move(arguments));
        std::fflush(stdout);
        curl_global_cleanup();
        return status;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 101;
    }
}
