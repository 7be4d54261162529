#include "recovery/core/scripts.h"

#include "recovery/core/artifacts.h"
#include "recovery/core/text.h"
#include "recovery/core/trace.h"

#include "builtin-scripts-data.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace qzrecover {

namespace fs = std::filesystem;

namespace {

struct DigestDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

std::string digestText(const std::array<std::uint8_t, 32> &digest)
{
    std::string text = "[";
    for (std::size_t i = 0; i < digest.size(); ++i)
        text += (i ? ", " : "") + std::to_string(digest[i]);
    return text + "]";
}

std::array<BuiltinScript, generated::kScripts.size()> makeScripts()
{
    std::array<BuiltinScript, generated::kScripts.size()> scripts {};
    for (std::size_t i = 0; i < scripts.size(); ++i)
        scripts[i] = {generated::kScripts[i].name, generated::kScripts[i].content,
                      generated::kScripts[i].digest};
    return scripts;
}

const std::array<BuiltinScript, generated::kScripts.size()> kBuiltin = makeScripts();

std::error_code writeWhole(const fs::path &path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out)
        return std::make_error_code(std::errc::io_error);
    return {};
}

} // namespace

const BuiltinScript *builtinScripts(std::size_t *count)
{
    *count = kBuiltin.size();
    return kBuiltin.data();
}

std::optional<BuiltinScript> findBuiltinScript(std::string_view name)
{
    std::string key(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    const auto it = std::lower_bound(kBuiltin.begin(), kBuiltin.end(), key,
                                     [](const BuiltinScript &script, const std::string &wanted) {
                                         return script.name < wanted;
                                     });
    if (it == kBuiltin.end() || it->name != key)
        return std::nullopt;
    return *it;
}

std::array<std::uint8_t, 32> sha256(std::string_view bytes)
{
    std::array<std::uint8_t, 32> digest {};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

bool fileMatchesDigest(const fs::path &path, const std::array<std::uint8_t, 32> &digest)
{
    std::error_code error;
    if (!fs::exists(path, error) || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return false;
    char buffer[8192];
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.bad())
            return false;
        EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(in.gcount()));
    }
    std::array<std::uint8_t, 32> actual {};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), actual.data(), &length) != 1)
        return false;
    return actual == digest;
}

Outcome<fs::path, DownloadError> extractUuuScripts()
{
    auto folder = artifactPath(std::nullopt, "uuu-scripts");
    if (!folder)
        return fail(folder.error());
    const fs::path scripts = folder.value();
    std::error_code error;
    fs::create_directories(scripts, error);
    if (error)
        return fail(DownloadError::ioError(error));
    for (const BuiltinScript &listed : kBuiltin) {
        const BuiltinScript script = *findBuiltinScript(listed.name);
        trace::emit(trace::Level::Debug, trace::kDownload,
                    "Filename: " + std::string(script.name) + " hash: " + digestText(script.digest)
                        + " target folder: " + quotedText(scripts.string()));
        const fs::path target = scripts / std::string(script.name);
        if (fileMatchesDigest(target, script.digest)) {
            trace::emit(trace::Level::Debug, trace::kDownload,
                        "target " + quotedText(target.string()) + " exist, skipping extraction");
            continue;
        }
        trace::emit(trace::Level::Debug, trace::kDownload,
                    "target " + quotedText(target.string())
                        + " missing - here should we extract the uuu script file <"
                        + std::string(script.name) + ">...");
        if (const std::error_code written = writeWhole(target, script.content))
            return fail(DownloadError::ioError(written));
    }
    return scripts;
}

} // namespace qzrecover
