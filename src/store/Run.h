#pragma once

// All-or-nothing changes of a table's files.
//
// A bulk change (an import, a case conversion, a replacement, a deletion, a tagging run) runs inside
// a ChangeRun: before the first record changes, the table's files are copied beside it and a record
// of the run ("NAME.DBF.run") is written. A failure puts the copy back in place, the table still
// open and locked; finish() makes the change final and removes the record. A process killed half-way
// leaves the record behind: the next open of the table refuses with InterruptedRunError until the
// copy is put back (restoreInterruptedRun) or the change is kept as it stands (keepInterruptedRun).

#include "Error.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace addrova::store {

class Table;

// What the record of a run holds.
struct RunRecord {
    std::string verb;       // "Convert Case", "Import", ...
    std::string unit;       // what is counted: "records", "lines"
    std::time_t started = 0;
    uint64_t done = 0, total = 0;
    std::string copy;       // the copy's DBF path
    bool keepCopy = false;  // the copy is the user's safety copy and stays after the run
    long pid = 0;
};

// The record of a run that was cut short, if the table has one (none while the table is locked by
// another holder, which may be the run itself).
std::optional<RunRecord> findInterruptedRun(const std::string& dbfPath);
// The table's run record as it stands, for a caller that holds the table's lock.
std::optional<RunRecord> runRecordOf(const std::string& dbfPath);
// "The last Convert Case on ADD0001.DBF was interrupted after 4,212 of 200,000 records."
std::string interruptedRunText(const std::string& dbfPath, const RunRecord& run);

// An open refused because a run on the table was interrupted.
class InterruptedRunError : public Error {
public:
    InterruptedRunError(const std::string& path, RunRecord run);
    const RunRecord& run() const noexcept { return run_; }

private:
    RunRecord run_;
};

// Puts back the copy taken before an interrupted run and removes the record; true when there was
// one. The table must not be open in this process; it is locked while the files are written.
bool restoreInterruptedRun(const std::string& dbfPath);
// Keeps the table as the interrupted run left it: removes the record (and a copy of the run's own)
// and rebuilds the structural index. True when there was a record.
bool keepInterruptedRun(const std::string& dbfPath);

class File;
// Writes a copy's files (DBF, memo and index beside it) over a table's own in place, so that the DBF
// stays the open, locked file; an index the copy lacks is deleted.
void putBackCopy(File& dbf, const std::string& copyDbf, const std::string& memoPath, const std::string& indexPath);


// The cause of a failure in words for a message ("the disk is full"), from an Error's cause or an
// exception's text.
std::string failureCause(const std::exception& e);

// A copy of the table's DBF and, where they exist, its memo and index files, beside it.
// `dated`: NAME_yyyymmdd_hhmmss.EXT (a counter added when taken), the user's safety copy;
// otherwise a hidden name private to this process. The DBF is written last and every file is
// renamed into place when whole. The table is flushed first. Returns the copy's DBF path.
std::string copyTableFiles(Table& table, bool dated, std::time_t now);

class ChangeRun {
public:
    struct Options {
        std::string verb;              // the name the user knows ("Convert Case")
        std::string unit = "records";  // counted in the messages
        uint64_t total = 0;
        bool keepCopy = true;          // a dated safety copy the user keeps; else a private one
        std::time_t now = 0;           // 0: the clock's time
    };

    // Takes the copy and writes the record. Throws Error (nothing changed) when either fails.
    ChangeRun(Table& table, Options options);
    // Not finished: the copy goes back (errors swallowed).
    ~ChangeRun();
    ChangeRun(const ChangeRun&) = delete;
    ChangeRun& operator=(const ChangeRun&) = delete;

    // The user's safety copy, "" when the copy is private.
    std::string safetyCopy() const { return record_.keepCopy ? record_.copy : std::string(); }
    uint64_t done() const { return record_.done; }

    // Progress for the record (written now and then, not for every record).
    void progress(uint64_t done);
    // The total once known (the record is written again when it changes).
    void setTotal(uint64_t total);
    // Makes the change final: the table's files are flushed to the disk, the record is removed.
    void finish();
    // Puts the copy back in place; the table is open again (same mode and lock) afterwards.
    void rollback();
    bool active() const { return active_; }

    // "Import failed after 12,345 of 30,000 lines: the disk is full. The address file was left as
    // it was." (`cause` already in words).
    std::string failureText(const std::string& cause) const;
    // Puts the copy back after a failure and returns the message for the user: failureText(), or,
    // when even that fails, what happened and how to put the copy back later.
    std::string undo(const std::string& cause);

private:
    void writeRecord(bool sync);

    Table& table_;
    RunRecord record_;
    std::string recordPath_;
    bool active_ = false;
    std::chrono::steady_clock::time_point lastWrite_{};
};

// A change that failed: what() is the whole message for the user (the file was put back, or how
// to put it back).
class ChangeFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs body(run) as one all-or-nothing change of the table: the copy and the record first, then
// the body, then finish(). An exception from any step puts the copy back and becomes ChangeFailed.
template <class Body>
auto runChange(Table& table, ChangeRun::Options options, Body&& body) {
    std::optional<ChangeRun> run;
    try {
        run.emplace(table, options);
    } catch (const std::exception& e) {
        throw ChangeFailed(options.verb + " did not start: " + failureCause(e) + ". The address file was not changed.");
    }
    try {
        auto result = body(*run);
        run->finish();
        return result;
    } catch (const std::exception& e) {
        throw ChangeFailed(run->undo(failureCause(e)));
    }
}


// Removes the temporary files that runs of processes no longer alive left beside a table (pack,
// index builds, copies, new files); called by every writable open.
void removeLeftoverTemps(const std::string& dbfPath);

}  // namespace addrova::store
