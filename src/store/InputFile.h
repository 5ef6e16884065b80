#pragma once

// Files the program reads from outside (layouts, letters, imported text and tables, pictures) must
// be regular files: a named pipe blocks the reader, a device such as /dev/zero never ends.

#include <cstdint>
#include <limits>
#include <string>

namespace addrova::store {

inline constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();
// The largest layout or RTF file the program reads.
inline constexpr uint64_t kMaxDocumentBytes = uint64_t(64) << 20;

// What is wrong with reading `path`, as a phrase that follows the file's name ("is a named pipe
// (FIFO), not a regular file", "does not exist", "is 80 MiB (83,886,080 bytes); files above 64 MiB
// are refused"); "" when it names a regular file (through any symbolic links) of at most maxBytes.
// Looks at the file without opening it, so nothing blocks.
std::string InputFileProblem(const std::string& path, uint64_t maxBytes = kNoSizeLimit);

// Opens `path` read-only without blocking on a named pipe; refuses what is not a regular file or is
// larger than maxBytes. Returns the descriptor (close-on-exec), or -1 with `problem` set as above.
int OpenInputFile(const std::string& path, std::string& problem, uint64_t maxBytes = kNoSizeLimit);

// The whole of a regular file of at most maxBytes (never more, even if it grows while it is read).
// Returns "" with the bytes in `out`, or the problem as above.
std::string ReadInputFile(const std::string& path, std::string& out, uint64_t maxBytes);

// A table and the files beside it that the engine opens with it (.FPT, .DBT, .CDX in any letter
// case): "" when each is a regular file, else "<file> <problem>" for the first that is not.
std::string InputTableProblem(const std::string& dbfPath);

// "80 MiB (83,886,080 bytes)", "512 bytes".
std::string ByteSizeText(uint64_t bytes);

}  // namespace addrova::store
