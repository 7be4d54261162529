// qz_artifact_server: the recovery artifact service of the tests, a static HTTPS server on
// 127.0.0.1 serving a folder.
//   qz_artifact_server ROOT CERTDIR
// makes a self-signed authority for 127.0.0.1 in CERTDIR (cert.pem, which SSL_CERT_FILE
// names for the client, and key.pem), prints "port N" and serves GET requests until its
// standard input closes. A file "<name>.fault" beside a served file changes its answer:
//   status N    answer with that status and a short error page
//   cut N       announce the whole length, send N bytes and close
//   stall N     announce the whole length, send N bytes and stop sending
//   chunked     send the body without a length (chunked)

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Makes one certificate that is both the authority and the server's own: subject and issuer are
// the same name and its own key signs it. A client that trusts cert.pem therefore accepts the
// server directly. Returns false if the key or certificate can't be created or either file can't
// be written.
bool makeAuthority(const fs::path &folder)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    if (!key || !cert)
        return false;
    // Versions count from zero, so 2 means X.509 version 3, the one that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day from now, in seconds; the early start tolerates a small
    // clock difference.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("qz artifact test"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // The client connects to an address, so it is the IP entry of the alternative name that has to
    // match, not the common name.
    for (const auto &[nid, value] :
         {std::pair {NID_basic_constraints, "critical,CA:TRUE"},
          std::pair {NID_key_usage, "critical,digitalSignature,keyCertSign"},
          std::pair {NID_subject_alt_name, "IP:127.0.0.1"}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // X509_add_ext stores a copy, which is why the extension is freed here; -1 appends it.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // The signature covers all the fields set above, so signing must come last.
    X509_sign(cert, key, EVP_sha256());
    FILE *certFile = std::fopen((folder / "cert.pem").c_str(), "w");
    FILE *keyFile = std::fopen((folder / "key.pem").c_str(), "w");
    const bool ok = certFile && keyFile && PEM_write_X509(certFile, cert)
        && PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (certFile)
        std::fclose(certFile);
    if (keyFile)
        std::fclose(keyFile);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes in pieces of at most 16384 bytes, which also keeps each length within the int that
// SSL_write takes. Stops with false at the first failed write.
bool sendAll(SSL *ssl, std::string_view bytes)
{
    while (!bytes.empty()) {
        const int n = SSL_write(ssl, bytes.data(),
                                static_cast<int>(std::min<std::size_t>(bytes.size(), 16384)));
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void serve(SSL_CTX *context, int fd, const fs::path &root)
{
    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    std::string request;
    if (SSL_accept(ssl) == 1) {
        char buffer[4096];
        // Reads up to the blank line that ends the headers, or until 65536 bytes have arrived.
        // After a failed handshake request stays empty, and so do method and target.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    // Normalising resolves the dots before the check: "/a/../b" becomes "b", while "/a/../../b"
    // becomes "../b" and is refused for its first part.
    const fs::path relative = fs::path(target.empty() ? "" : target.substr(1)).lexically_normal();
    const bool inside
        = !target.empty() && target[0] == '/' && !relative.empty() && *relative.begin() != "..";
    const fs::path file = root / relative;
    std::string fault;
    // Read anew for each request, so a test can add, change or remove a fault while the server
    // runs. Without the file, fault stays empty and the answer is the normal one.
    if (inside)
        std::getline(std::ifstream(file.string() + ".fault"), fault);
    std::istringstream faultWords(fault);
    std::string faultKind;
    std::size_t faultBytes = 0;
    // "cut 100" gives the kind and 100; "chunked" alone leaves the number at 0.
    faultWords >> faultKind >> faultBytes;
    std::error_code error;
    // A status fault is answered even when no served file stands beside it; the other faults need
    // one, or the answer is 404.
    if (method != "GET" || !inside || !fs::is_regular_file(file, error) || faultKind == "status") {
        const std::string status = faultKind == "status" ? std::to_string(faultBytes) : "404";
        const std::string body = "<html><body>error " + status + "</body></html>\n";
        sendAll(ssl,
                "HTTP/1.1 " + status + " Error\r\nContent-Type: text/html\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    } else {
        const std::string body = readFile(file);
        if (faultKind == "chunked") {
            char size[32];
            // Chunk sizes are hexadecimal: a body of 522 bytes is announced as "20a". An empty
            // body skips this chunk, since a chunk of size zero already ends the body.
            std::snprintf(size, sizeof size, "%zx\r\n", body.size());
            sendAll(ssl,
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                        + std::string(body.empty() ? "" : size) + body
                        + (body.empty() ? "" : "\r\n") + "0\r\n\r\n");
        } else {
            // The header below still announces the full size: "cut 100" on a 522-byte file
            // promises 522 and sends 100. A number beyond the size sends the whole body.
            const std::size_t sent
                = faultKind.empty() ? body.size() : std::min(faultBytes, body.size());
            sendAll(ssl,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                        + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
                        + body.substr(0, sent));
            // Keeps the connection open in silence, so the client has to rely on its own timeout.
            // Only this connection's thread sleeps.
            if (faultKind == "stall")
                std::this_thread::sleep_for(std::chrono::seconds(60));
        }
    }
    // A cut leaves out the TLS closing message, so the client sees the stream break off instead of
    // ending in order.
    if (faultKind != "cut")
        SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: qz_artifact_server ROOT CERTDIR\n", stderr);
        return 2;
    }
    // A client that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    const fs::path root = argv[1];
    const fs::path certs = argv[2];
    fs::create_directories(certs);
    if (!makeAuthority(certs)) {
        std::fputs("could not make the test authority\n", stderr);
        return 1;
    }
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(context, (certs / "cert.pem").c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_use_PrivateKey_file(context, (certs / "key.pem").c_str(), SSL_FILETYPE_PEM)
            != 1) {
        ERR_print_errors_fp(stderr);
        return 1;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, so the system picks a free one and getsockname reads it back;
    // several servers can thus run side by side.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("port %u\n", ntohs(address.sin_port));
    // Standard output to a pipe is buffered in full, so without the flush the starting process
    // would wait in vain for the port. The socket is already listening by now, so a client may
    // connect as soon as it has read the line.
    std::fflush(stdout);
    // The server lives as long as whoever started it keeps its standard input open.
    std::thread([] {
        char c;
        while (::read(STDIN_FILENO, &c, 1) > 0) { }
        // Ends the process at once, with the accept loop and any stalled answer still running.
        std::_Exit(0);
    }).detach();
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The thread gets its own copy of root and closes fd itself; context is shared by all
        // connections and stays alive as long as the process.
        std::thread(serve, context, fd, root).detach();
    }
}
