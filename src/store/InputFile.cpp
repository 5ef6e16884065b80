#include "InputFile.h"

#include "File.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace addrova::store {

namespace {

// "64 MiB", "1.5 KiB": whole units, or one decimal when it is not 0.
std::string shortSize(uint64_t bytes) {
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    uint64_t size = 1;
    int u = 0;
    while (u < 6 && bytes / size >= 1024) size *= 1024, ++u;
    const uint64_t whole = bytes / size, rest = bytes % size;
    if (rest == 0 || u == 0) return std::to_string(whole) + " " + units[u];
    const uint64_t tenths = whole * 10 + (rest * 10 + size / 2) / size;
    const std::string fraction = tenths % 10 ? "." + std::to_string(tenths % 10) : std::string();
    return std::to_string(tenths / 10) + fraction + " " + units[u];
}

// The problem with a file whose status is st.
std::string statusProblem(const struct stat& st, uint64_t maxBytes) {
    if (S_ISDIR(st.st_mode)) return "is a directory, not a file";
    if (S_ISFIFO(st.st_mode)) return "is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a regular file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a regular file";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > maxBytes) return "is " + ByteSizeText(size) + "; files above " + shortSize(maxBytes) + " are refused";
    return {};
}

std::string errnoProblem(int err) {
    if (err == ENOENT) return "does not exist";
    if (err == EACCES) return "cannot be read: permission denied";
    return "cannot be read: " + errnoWords(err);
}

}  // namespace

std::string ByteSizeText(uint64_t bytes) {
    if (bytes < 1024) return groupedNumber(bytes) + (bytes == 1 ? " byte" : " bytes");
    return shortSize(bytes) + " (" + groupedNumber(bytes) + " bytes)";
}

std::string InputFileProblem(const std::string& path, uint64_t maxBytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errnoProblem(errno);
    return statusProblem(st, maxBytes);
}

int OpenInputFile(const std::string& path, std::string& problem, uint64_t maxBytes) {
    problem.clear();
    // Non-blocking, so that opening a named pipe returns at once; fstat then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        problem = errnoProblem(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = errnoProblem(errno);
        ::close(fd);
        return -1;
    }
    problem = statusProblem(st, maxBytes);
    if (!problem.empty()) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string ReadInputFile(const std::string& path, std::string& out, uint64_t maxBytes) {
    out.clear();
    std::string problem;
    const int fd = OpenInputFile(path, problem, maxBytes);
    if (fd < 0) return problem;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = errnoProblem(errno);
            break;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            problem = "grew past " + shortSize(maxBytes) + " while it was read";
            break;
        }
        out.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!problem.empty()) out.clear();
    return problem;
}

std::string InputTableProblem(const std::string& dbfPath) {
    std::string problem = InputFileProblem(dbfPath);
    if (!problem.empty()) return dbfPath + " " + problem;
    const std::string dir = dirName(dbfPath);
    const std::string stem = baseName(stemOf(dbfPath));
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != stem.size() + 4 || ::strncasecmp(name.c_str(), stem.c_str(), stem.size()) != 0) continue;
        const char* ext = name.c_str() + stem.size();
        if (::strcasecmp(ext, ".fpt") != 0 && ::strcasecmp(ext, ".dbt") != 0 && ::strcasecmp(ext, ".cdx") != 0)
            continue;
        struct stat st {};
        if (::stat((dir + name).c_str(), &st) != 0) continue;  // a dangling link: the engine will not find it
        problem = statusProblem(st, kNoSizeLimit);
        if (!problem.empty()) {
            problem = dir + name + " " + problem;
            break;
        }
    }
    ::closedir(d);
    return problem;
}

}  // namespace addrova::store
