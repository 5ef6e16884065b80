#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace addrova::store {

// A thin POSIX file: positioned reads and writes, size, truncation and an advisory lock.
// All failures throw Error naming the file.
class File {
public:
    // CreateNew fails when the name is taken (O_EXCL).
    enum class Mode { Read, ReadWrite, CreateTruncate, CreateNew };

    File() = default;
    File(const std::string& path, Mode mode) { open(path, mode); }
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    void open(const std::string& path, Mode mode);
    void close() noexcept;
    bool isOpen() const noexcept { return fd_ >= 0; }
    bool writable() const noexcept { return writable_; }
    const std::string& path() const noexcept { return path_; }
    // After the file was renamed: the name it goes by now.
    void setPath(std::string path) { path_ = std::move(path); }

    // Reads up to n bytes at off; returns how many were read (fewer only at end of file).
    size_t readAt(void* buf, size_t n, uint64_t off) const;
    // Reads exactly n bytes or throws FormatError ("file is truncated").
    void readExact(void* buf, size_t n, uint64_t off, const char* what) const;
    void writeAt(const void* buf, size_t n, uint64_t off);
    uint64_t size() const;
    void truncate(uint64_t size);
    void sync();

    // Non-blocking whole-file lock (shared or exclusive); false when another holder conflicts.
    bool tryLock(bool exclusive);
    // True when the open file is still the one the path names (not renamed over or deleted).
    bool stillAt(const std::string& path) const;

    static bool exists(const std::string& path);
    static void remove(const std::string& path);  // no error when absent
    static void rename(const std::string& from, const std::string& to);

private:
    int fd_ = -1;
    bool writable_ = false;
    std::string path_;
};

// Identity of files: device and inode after following links.
struct FileId {
    uint64_t dev = 0, ino = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> fileId(const std::string& path);  // none when it does not exist
// True when both paths name one existing file (however they are spelt).
bool sameFile(const std::string& a, const std::string& b);

// A table's files: the DBF and the memo and index files found beside it.
std::vector<std::string> tableFiles(const std::string& dbfPath);
// True when writing `target` (and, when it is a table, the memo and index files named after it)
// would write any file of the table at `source`, however either is spelt.
bool writesIntoTable(const std::string& target, const std::string& source, bool targetIsTable);

// "1,234": thousands grouped with commas.
std::string groupedNumber(uint64_t n);

// Writes a whole new file through a NewFile: synced, then renamed over the target.
void writeNewFile(const std::string& target, const std::string& bytes);

// An errno value in words for a message: ENOSPC "the disk is full", EIO "the disk reported an
// input/output error", ...
std::string errnoWords(int err);

// Fault injection for tests, set by ADDROVA_FAULT=OP:N (OP write, sync, rename or any; N from 1):
// true (errno ENOSPC) at the Nth such operation of the process, which then fails as if the disk
// were full. ADDROVA_FAULT=crash:N ends the process at once at the Nth operation of any kind, as a
// kill would.
bool faultPoint(const char* op);

// Makes a file name of at most 255 bytes from base + suffix, shortening base (with a short hash of
// it, so that names stay distinct) when needed. Paths are unchanged in their folder part.
std::string siblingName(const std::string& path, const std::string& suffix, const std::string& prefix = "");

// Makes the folder holding path durable (its renames and new names), ignoring folders that cannot be
// synced.
void syncFolder(const std::string& path);
// Writes the whole of the file at `from` into `to` (then cut to the same size) and syncs it.
void copyContents(const std::string& from, File& to);

// A suffix unique to this process and call, for private temporary names: ".KIND-PID-N".
std::string privateSuffix(const char* kind);
// The process that made a private name is gone (false when the name is not a private one).
bool privateNameOfDeadProcess(const std::string& name);

// A new file written under a temporary name in the target's folder and renamed over the target
// by commit(); until then the target is untouched. Companions (a table's memo file) are renamed
// before the main file. The temporary files go when the object goes uncommitted.
class NewFile {
public:
    explicit NewFile(std::string target);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    const std::string& target() const { return target_; }
    // The temporary path to write (keeps the target's extension, so that a table's companions
    // follow it: "x.DBF" -> ".x.new-PID-N.DBF", ".x.new-PID-N.FPT").
    const std::string& path() const { return temp_; }
    // Renames the temporary file (and every companion written beside it) into place.
    void commit();
    void discard() noexcept;

private:
    std::string target_, temp_;
    bool done_ = false;
};

// Path helpers that keep the engine independent of any framework.
std::string dirName(const std::string& path);        // "" when there is no directory part
std::string baseName(const std::string& path);       // file name with extension
std::string extensionOf(const std::string& path);  // ".DBF", "" when none
std::string stemOf(const std::string& path);       // the path without its extension
std::string replaceExtension(const std::string& path, const std::string& ext);  // ext with dot
// Sibling path with an extension (given in upper case) in the letter case of path's own extension.
std::string siblingFor(const std::string& path, const char* upperExt);
// The sibling with that extension as it is stored (any letter case), else the name siblingFor gives.
std::string companionPath(const std::string& path, const char* upperExt);
// Finds path's sibling with the given extension, matching the stem and extension without regard to case.
// Returns "" when there is none.
std::string findSibling(const std::string& path, const std::string& ext);

}  // namespace addrova::store
