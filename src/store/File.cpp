#include "File.h"

#include "Error.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <dirent.h>
#include <vector>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

namespace addrova::store {

namespace {

std::string errnoText() { return errnoWords(errno); }

struct Fault {
    std::string op;  // write, sync, rename, any or crash
    long at = 0;     // 0: none
    long seen = 0;
};

Fault& fault() {
    static Fault f = [] {
        Fault r;
        if (const char* v = std::getenv("ADDROVA_FAULT")) {
            std::string s(v);
            auto colon = s.find(':');
            if (colon != std::string::npos) {
                r.op = s.substr(0, colon);
                r.at = std::atol(s.c_str() + colon + 1);
            }
        }
        return r;
    }();
    return f;
}

}  // namespace

bool faultPoint(const char* op) {
    Fault& f = fault();
    if (f.at <= 0) return false;
    const bool crash = f.op == "crash";
    if (!crash && f.op != "any" && f.op != op) return false;
    if (++f.seen != f.at) return false;
    if (crash) ::_exit(137);
    errno = ENOSPC;
    return true;
}

std::string groupedNumber(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string errnoWords(int err) {
    switch (err) {
        case ENOSPC: return "the disk is full";
        case EFBIG: return "the file has grown to the largest size this system allows";
        case EDQUOT: return "the disk quota is used up";
        case EIO: return "the disk reported an input/output error";
        case EROFS: return "the disk is read-only";
        case EACCES:
        case EPERM: return "permission denied";
        case ENOENT: return "no such file or folder";
        case ENAMETOOLONG: return "the name is too long";
        case EISDIR: return "it is a folder";
        case EMFILE:
        case ENFILE: return "too many files are open";
        case ENOMEM: return "there is not enough memory";
        default: {
            std::string s = std::strerror(err);
            if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
            return s;
        }
    }
}

void syncFolder(const std::string& path) {
    std::string dir = dirName(path);
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void copyContents(const std::string& from, File& to) {
    File in(from, File::Mode::Read);
    const uint64_t size = in.size();
    std::vector<char> buf(size_t(1) << 20);
    for (uint64_t off = 0; off < size;) {
        size_t n = in.readAt(buf.data(), static_cast<size_t>(std::min<uint64_t>(buf.size(), size - off)), off);
        if (n == 0) throw FormatError(from, "Cannot read", "the file shrank while it was copied");
        to.writeAt(buf.data(), n, off);
        off += n;
    }
    if (to.size() != size) to.truncate(size);
    to.sync();
}

std::string privateSuffix(const char* kind) {
    static std::atomic<unsigned> counter{0};
    return std::string(".") + kind + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

namespace {

// No such process, or only its zombie is left.
bool processGone(long pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return false;
    char buf[512] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* close = std::strrchr(buf, ')');
    return n > 0 && close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X');
}

}  // namespace

bool privateNameOfDeadProcess(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return false;
    for (const char* kind : {".pack-", ".build-", ".new-", ".copy-", ".run-"}) {
        for (size_t at = name.find(kind); at != std::string::npos; at = name.find(kind, at + 1)) {
            const char* p = name.c_str() + at + std::strlen(kind);
            char* end = nullptr;
            long pid = std::strtol(p, &end, 10);
            if (end == p || *end != '-' || pid <= 0) continue;
            const char* q = end + 1;
            std::strtoul(q, &end, 10);
            if (end == q || (*end != '\0' && *end != '.')) continue;
            if (pid == ::getpid()) return false;
            return processGone(pid);
        }
    }
    return false;
}

std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool sameFile(const std::string& a, const std::string& b) {
    auto x = fileId(a), y = fileId(b);
    return x && y && *x == *y;
}

std::vector<std::string> tableFiles(const std::string& dbfPath) {
    std::vector<std::string> out{dbfPath};
    for (const char* ext : {".fpt", ".cdx", ".dbt"}) {
        std::string s = findSibling(dbfPath, ext);
        if (!s.empty()) out.push_back(s);
    }
    return out;
}

bool writesIntoTable(const std::string& target, const std::string& source, bool targetIsTable) {
    std::vector<std::string> written{target};
    if (targetIsTable) {
        written = tableFiles(target);
        for (const char* ext : {".FPT", ".CDX"}) {
            written.push_back(siblingFor(target, ext));
            written.push_back(replaceExtension(target, ext));
        }
    }
    for (const auto& s : tableFiles(source))
        for (const auto& w : written)
            if (sameFile(s, w)) return true;
    return false;
}

std::string siblingName(const std::string& path, const std::string& suffix, const std::string& prefix) {
    constexpr size_t kMaxName = 255;
    std::string base = baseName(path);
    if (prefix.size() + base.size() + suffix.size() <= kMaxName) return dirName(path) + prefix + base + suffix;
    // FNV-1a of the whole name keeps shortened names of different files apart.
    uint32_t h = 2166136261u;
    for (unsigned char c : base) h = (h ^ c) * 16777619u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", h);
    size_t keep = kMaxName - prefix.size() - suffix.size() - std::strlen(tag);
    // Never cut inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    return dirName(path) + prefix + base.substr(0, keep) + tag + suffix;
}

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), writable_(other.writable_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        writable_ = other.writable_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

void File::open(const std::string& path, Mode mode) {
    close();
    // Non-blocking, so that a named pipe in a file's place is refused instead of waited on.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
        case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    const bool creating = mode == Mode::CreateTruncate || mode == Mode::CreateNew;
    int fd = creating && faultPoint("write") ? -1 : ::open(path.c_str(), flags, 0644);
    if (fd < 0) throw Error(path, creating ? "Cannot create" : "Cannot open", errnoText());
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(path, "Cannot open", "not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    writable_ = mode != Mode::Read;
    path_ = path;
}

void File::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writable_ = false;
}

size_t File::readAt(void* buf, size_t n, uint64_t off) const {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(path_, "Cannot read", errnoText());
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void File::readExact(void* buf, size_t n, uint64_t off, const char* what) const {
    if (readAt(buf, n, off) != n)
        throw FormatError(path_, "Cannot read", std::string("file is truncated (") + what + ")");
}

void File::writeAt(const void* buf, size_t n, uint64_t off) {
    if (!writable_) throw Error(path_, "Cannot write", "file is open read-only");
    if (faultPoint("write")) throw Error(path_, "Cannot write", errnoText());
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(path_, "Cannot write", errnoText());
        }
        done += static_cast<size_t>(r);
    }
}

uint64_t File::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw Error(path_, "Cannot read size of", errnoText());
    return static_cast<uint64_t>(st.st_size);
}

void File::truncate(uint64_t size) {
    if (faultPoint("write") || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw Error(path_, "Cannot truncate", errnoText());
}

void File::sync() {
    if (fd_ >= 0 && writable_ && (faultPoint("sync") || ::fsync(fd_) != 0)) throw Error(path_, "Cannot flush", errnoText());
}

bool File::stillAt(const std::string& path) const {
    struct stat a {}, b {};
    return fd_ >= 0 && ::fstat(fd_, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool File::tryLock(bool exclusive) {
    for (;;) {
        if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        throw Error(path_, "Cannot lock", errnoText());
    }
}

bool File::exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void File::remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw Error(path, "Cannot delete", errnoText());
}

void File::rename(const std::string& from, const std::string& to) {
    if (faultPoint("rename") || ::rename(from.c_str(), to.c_str()) != 0) throw Error(from, "Cannot rename", errnoText() + " (to " + to + ")");
}

std::string dirName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string replaceExtension(const std::string& path, const std::string& ext) {
    std::string base = baseName(path);
    auto dot = base.find_last_of('.');
    std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
    return dirName(path) + stem + ext;
}

namespace {
bool lowerExtension(const std::string& path) {
    std::string base = baseName(path);
    auto dot = base.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= base.size()) return false;
    char c = base[dot + 1];
    return c >= 'a' && c <= 'z';
}

}  // namespace

std::string siblingFor(const std::string& path, const char* upperExt) {
    std::string ext = upperExt;
    if (lowerExtension(path))
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return replaceExtension(path, ext);
}

std::string companionPath(const std::string& path, const char* upperExt) {
    std::string lower = upperExt;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::string found = findSibling(path, lower);
    return found.empty() ? siblingFor(path, upperExt) : found;
}

std::string findSibling(const std::string& path, const std::string& ext) {
    std::string want = baseName(replaceExtension(path, ext));
    std::string exact = dirName(path) + want;
    if (File::exists(exact)) return exact;
    std::string dir = dirName(path);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, want.c_str()) == 0) {
            found = dir + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string extensionOf(const std::string& path) {
    std::string base = baseName(path);
    auto dot = base.find_last_of('.');
    return dot == std::string::npos ? std::string() : base.substr(dot);
}

std::string stemOf(const std::string& path) {
    std::string base = baseName(path);
    auto dot = base.find_last_of('.');
    return dirName(path) + (dot == std::string::npos ? base : base.substr(0, dot));
}

NewFile::NewFile(std::string target) : target_(std::move(target)) {
    temp_ = siblingName(stemOf(target_), privateSuffix("new") + extensionOf(target_), ".");
}

NewFile::~NewFile() { discard(); }

namespace {

// The files whose name is stem + "." + something, in stem's folder.
std::vector<std::string> withStem(const std::string& stem) {
    std::vector<std::string> out;
    const std::string dir = dirName(stem);
    const std::string prefix = baseName(stem) + ".";
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(dir + e->d_name);
    ::closedir(d);
    return out;
}

}  // namespace

void writeNewFile(const std::string& target, const std::string& bytes) {
    NewFile out(target);
    {
        File f(out.path(), File::Mode::CreateNew);
        f.writeAt(bytes.data(), bytes.size(), 0);
        f.sync();
    }
    out.commit();
}

void NewFile::commit() {
    if (done_) return;
    const std::string tempStem = stemOf(temp_), targetStem = stemOf(target_);
    std::vector<std::string> companions;
    for (const auto& f : withStem(tempStem))
        if (f != temp_) companions.push_back(f);
    // An old target goes first, so that a cut between the renames never pairs the old main file
    // with new companions: the target is then absent, and a companion alone opens nothing.
    if (!companions.empty()) File::remove(target_);
    for (const auto& companion : companions) File::rename(companion, targetStem + extensionOf(companion));
    File::rename(temp_, target_);
    syncFolder(target_);
    done_ = true;
}

void NewFile::discard() noexcept {
    if (done_) return;
    done_ = true;
    try {
        for (const auto& f : withStem(stemOf(temp_))) File::remove(f);
    } catch (...) {
    }
}

}  // namespace addrova::store
