#include "recovery/core/artifacts.h"

#include "recovery/core/console.h"
#include "recovery/core/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qzrecover {

namespace fs = std::filesystem;

namespace {

std::string unitText(double value, int decimals, const char *unit)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f %s", decimals, value, unit);
    return buffer;
}

std::string magnitudeText(std::uint64_t s)
{
    if (s == 1)
        return "1 byte";
    if (s < 1024)
        return std::to_string(s) + " bytes";
    static constexpr const char *kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    for (int i = 0; i < 5; ++i) {
        const double unit = std::ldexp(1.0, 10 * (i + 1));
        const std::uint64_t whole = 1ULL << (10 * (i + 1));
        if (s < whole * 1024) {
            const double value = static_cast<double>(s) / unit;
            const int decimals = s < whole * 10 ? 2 : s < whole * 100 ? 1 : 0;
            return unitText(value, decimals, kUnits[i]);
        }
    }
    // As many decimals as the value needs: the shortest form that reads back.
    std::string value = numberText(static_cast<double>(s) / std::ldexp(1.0, 60));
    if (value.size() > 2 && value.compare(value.size() - 2, 2, ".0") == 0)
        value.resize(value.size() - 2);
    return value + " EiB";
}

// Makes one folder private to this user, or finds it so. mkdir's mode is the only one the
// folder ever has; a folder made by anyone else, or with a wider mode, is refused.
std::error_code makePrivateFolder(const fs::path &folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {errno, std::generic_category()};
    return checkPrivateFolder(folder);
}

std::vector<fs::path> candidates()
{
    std::vector<fs::path> list;
    const char *tmp = std::getenv("TMPDIR");
    const fs::path temporary = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
    // The shared temporary folder holds one folder per user, so that nobody else can plant
    // files in it.
    list.push_back(temporary / ("Corvantine-" + std::to_string(::geteuid())) / "data");
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (!error)
        list.push_back(current / "data");
    return list;
}

Outcome<fs::path, DownloadError> chooseDirectory()
{
    const std::vector<fs::path> list = candidates();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const fs::path &candidate = list[i];
        // The temporary candidate's own two folders are ours to check; the working
        // directory is the user's choice, so only its "data" folder is.
        std::error_code error;
        if (i == 0) {
            std::error_code parentError;
            fs::create_directories(candidate.parent_path().parent_path(), parentError);
            error = makePrivateFolder(candidate.parent_path());
        }
        if (!error)
            error = makePrivateFolder(candidate);
        if (!error)
            return candidate;
    }
    std::string tried;
    for (std::size_t i = 0; i < list.size(); ++i)
        tried += (i ? " or " : "") + list[i].string();
    return fail(DownloadError::withText(DownloadError::Kind::Destination,
                                        "No writable paths to store artifacts in")
                    .explained("No writable paths to store artifacts in: make " + tried
                               + " a folder of your own that other users cannot open, then run "
                                 "the command again."));
}

struct ArtifactEntry
{
    std::string name;
    std::string kind;
    std::int64_t size = 0;
};

} // namespace

std::error_code checkPrivateFolder(const fs::path &folder)
{
    struct stat info
    { };
    if (::lstat(folder.c_str(), &info) != 0)
        return {errno, std::generic_category()};
    if (S_ISLNK(info.st_mode))
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

std::string sizeText(std::uint64_t bytes)
{
    return magnitudeText(bytes);
}

std::string sizeText(std::int64_t bytes)
{
    if (bytes < 0)
        return "-" + magnitudeText(static_cast<std::uint64_t>(-(bytes + 1)) + 1);
    return magnitudeText(static_cast<std::uint64_t>(bytes));
}

Outcome<fs::path, DownloadError> artifactsDirectory()
{
    return chooseDirectory();
}

Outcome<fs::path, DownloadError> artifactPath(const std::optional<fs::path> &folder,
                                              const std::string &fileName)
{
    if (folder) {
        std::error_code error;
        fs::create_directories(*folder, error);
        if (error)
            return fail(DownloadError::ioError(error));
        return *folder / fileName;
    }
    auto directory = artifactsDirectory();
    if (!directory)
        return fail(directory.error());
    return directory.value() / fileName;
}

Outcome<Done, DownloadError> listArtifacts()
{
    auto directory = artifactsDirectory();
    if (!directory)
        return fail(directory.error());
    printOut("Artifacts dir: " + directory.value().string() + "\n");
    std::error_code error;
    fs::directory_iterator it(directory.value(), error);
    if (error)
        return fail(DownloadError::ioError(error));
    std::vector<ArtifactEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        struct stat info
        { };
        if (::lstat(it->path().c_str(), &info) != 0)
            continue;
        ArtifactEntry entry;
        entry.name = validUtf8(it->path().filename().string());
        entry.kind = S_ISLNK(info.st_mode) ? "L" : S_ISDIR(info.st_mode) ? "D" : "F";
        entry.size = info.st_size;
        entries.push_back(std::move(entry));
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ArtifactEntry &a, const ArtifactEntry &b) { return a.size < b.size; });
    std::int64_t sum = 0;
    std::string listing;
    for (const ArtifactEntry &entry : entries) {
        listing += entry.kind + " " + entry.name + " " + sizeText(entry.size) + "\n";
        sum = entry.size > std::numeric_limits<std::int64_t>::max() - sum
            ? std::numeric_limits<std::int64_t>::max()
            : sum + entry.size;
    }
    printOut(listing + "SUM: " + sizeText(sum) + "\n");
    return Done {};
}

Outcome<Done, DownloadError> clearArtifacts()
{
    auto directory = artifactsDirectory();
    if (!directory)
        return fail(directory.error());
    const fs::path folder = directory.value();
    printOut("Artifacts dir: " + folder.string() + "\n");
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return fail(DownloadError::ioError(error));
    std::size_t count = 0;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        ++count;
    }
    // remove_all unlinks a link rather than following it.
    fs::remove_all(folder, error);
    if (error)
        return fail(DownloadError::ioError(error));
    if (const std::error_code made = makePrivateFolder(folder))
        return fail(DownloadError::ioError(made));
    printOut("Removed " + std::to_string(count) + " things.\n");
    return Done {};
}

} // namespace qzrecover
