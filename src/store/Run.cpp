#include "Run.h"

#include "AddressFile.h"
#include "File.h"
#include "InputFile.h"
#include "Table.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <unistd.h>

namespace addrova::store {

namespace {

std::string recordPath(const std::string& dbfPath) { return siblingName(dbfPath, ".run"); }

std::string readWhole(const std::string& path) {
    std::string text;
    const std::string problem = ReadInputFile(path, text, 1u << 16);
    if (!problem.empty()) throw FormatError(path, "Cannot read the run record", problem);
    return text;
}

// key=value lines.
std::optional<RunRecord> parseRecord(const std::string& dbfPath, const std::string& text) {
    RunRecord r;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "verb") r.verb = value;
        else if (key == "unit") r.unit = value;
        else if (key == "started") r.started = static_cast<std::time_t>(std::atoll(value.c_str()));
        else if (key == "done") r.done = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "total") r.total = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "copy" && !value.empty() && value.find('/') == std::string::npos)
            r.copy = dirName(dbfPath) + value;
        else if (key == "keep") r.keepCopy = value == "1";
        else if (key == "pid") r.pid = std::atol(value.c_str());
    }
    if (r.verb.empty()) r.verb = "change";
    if (r.unit.empty()) r.unit = "records";
    return r;
}

std::optional<RunRecord> readRecord(const std::string& dbfPath) {
    const std::string path = recordPath(dbfPath);
    if (!File::exists(path)) return std::nullopt;
    return parseRecord(dbfPath, readWhole(path));
}

void removeCopy(const std::string& copyDbf) {
    // The DBF first: a copy without its DBF is an incomplete one.
    File::remove(copyDbf);
    for (const char* ext : {".fpt", ".cdx"}) {
        std::string s = findSibling(copyDbf, ext);
        if (!s.empty()) File::remove(s);
    }
}

// Copies one file to `to` through a private temporary name, renamed when whole.
void copyWhole(const std::string& from, const std::string& to) {
    NewFile out(to);
    {
        File f(out.path(), File::Mode::CreateNew);
        copyContents(from, f);
    }
    out.commit();
}


}  // namespace

// Writes the copy's files over the table's own, in place (the DBF stays the locked file).
void putBackCopy(File& dbf, const std::string& copyDbf, const std::string& memoPath, const std::string& indexPath) {
    if (!File::exists(copyDbf))
        throw Error(dbf.path(), "Cannot put back the copy", "the copy made before the change (" + baseName(copyDbf) +
                                                                 ") is missing");
    copyContents(copyDbf, dbf);
    const std::string copyMemo = findSibling(copyDbf, ".fpt");
    if (!copyMemo.empty()) {
        File m(memoPath, File::exists(memoPath) ? File::Mode::ReadWrite : File::Mode::CreateTruncate);
        copyContents(copyMemo, m);
    }
    const std::string copyIndex = findSibling(copyDbf, ".cdx");
    if (!copyIndex.empty()) {
        File c(indexPath, File::exists(indexPath) ? File::Mode::ReadWrite : File::Mode::CreateTruncate);
        copyContents(copyIndex, c);
    } else {
        File::remove(indexPath);
    }
    syncFolder(dbf.path());
}

namespace {

// "after 4,212 of 200,000 records"
std::string afterText(const RunRecord& r) {
    if (r.total > 0) return " after " + groupedNumber(r.done) + " of " + groupedNumber(r.total) + " " + r.unit;
    return " after " + groupedNumber(r.done) + " " + r.unit;
}

}  // namespace

std::optional<RunRecord> runRecordOf(const std::string& dbfPath) {
    try {
        return readRecord(dbfPath);
    } catch (const Error&) {
        // An unreadable record still tells that a run did not end.
        return RunRecord{"change", "records", 0, 0, 0, {}, false, 0};
    }
}

std::optional<RunRecord> findInterruptedRun(const std::string& dbfPath) {
    auto r = runRecordOf(dbfPath);
    if (!r || r->pid == static_cast<long>(::getpid())) return r;
    // A run holds the table's lock from start to end: a table that can be locked has none running.
    try {
        File probe(dbfPath, File::Mode::Read);
        if (!probe.tryLock(false)) return std::nullopt;
    } catch (const Error&) {
    }
    return r;
}

std::string interruptedRunText(const std::string& dbfPath, const RunRecord& run) {
    return "The last " + run.verb + " on " + baseName(dbfPath) + " was interrupted" + afterText(run) + ".";
}

InterruptedRunError::InterruptedRunError(const std::string& path, RunRecord run)
    : Error(path, "Cannot open",
            interruptedRunText(path, run) + " \"addrova-batch restore " + path +
                "\" puts back the copy made before it (--keep-current keeps the file as it is)"),
      run_(std::move(run)) {}

bool restoreInterruptedRun(const std::string& dbfPath) {
    File dbf(dbfPath, File::Mode::ReadWrite);
    if (!dbf.tryLock(true)) throw LockError(dbfPath, "Cannot put back the copy", "the file is in use by another program or user");
    auto run = runRecordOf(dbfPath);
    if (!run) return false;
    if (run->copy.empty())
        throw Error(dbfPath, "Cannot put back the copy", "the record of the interrupted run names no copy");
    putBackCopy(dbf, run->copy, companionPath(dbfPath, ".FPT"), companionPath(dbfPath, ".CDX"));
    File::remove(recordPath(dbfPath));
    if (!run->keepCopy) removeCopy(run->copy);
    syncFolder(dbfPath);
    return true;
}

bool keepInterruptedRun(const std::string& dbfPath) {
    Table t;
    t.acceptInterruptedRun(true);
    t.open(dbfPath, OpenMode::Exclusive);
    auto run = runRecordOf(dbfPath);
    if (!run) return false;
    bool address = true;
    for (const auto& f : addressFields()) address = address && t.fieldIndex(f.name) >= 0;
    try {
        // An address file gets its 26 tags whatever the run left of its index (an import drops it).
        if (address)
            buildAddressTags(t);
        else if (t.indexState() != IndexState::None)
            t.reindex();
    } catch (const Error&) {
        // The open check asks for a rebuild of an index that cannot be rebuilt from itself.
    }
    t.syncFiles();
    File::remove(recordPath(dbfPath));
    if (!run->keepCopy && !run->copy.empty()) removeCopy(run->copy);
    syncFolder(dbfPath);
    return true;
}

std::string copyTableFiles(Table& table, bool dated, std::time_t now) {
    table.flush();
    const std::string dbf = table.path();
    const std::string stem = stemOf(dbf);
    const std::string ext = extensionOf(dbf);
    std::string target;
    if (dated) {
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
        target = siblingName(stem, stamp + ext);
        for (int k = 2; File::exists(target) || fileId(target); ++k)
            target = siblingName(stem, stamp + ("_" + std::to_string(k)) + ext);
    } else {
        target = siblingName(stem, privateSuffix("copy") + ext, ".");
    }
    const std::string targetStem = stemOf(target);
    std::vector<std::string> written;
    try {
        for (const char* e : {".fpt", ".cdx"}) {
            std::string from = findSibling(dbf, e);
            if (from.empty()) continue;
            written.push_back(targetStem + extensionOf(from));
            copyWhole(from, written.back());
        }
        copyWhole(dbf, target);
    } catch (...) {
        // No part of a copy is left behind.
        for (const auto& f : written) {
            try {
                File::remove(f);
            } catch (const Error&) {
            }
        }
        throw;
    }
    return target;
}

std::string failureCause(const std::exception& e) {
    if (auto* err = dynamic_cast<const Error*>(&e)) return err->cause().empty() ? err->operation() : err->cause();
    return e.what();
}

ChangeRun::ChangeRun(Table& table, Options options) : table_(table), recordPath_(recordPath(table.path())) {
    record_.verb = std::move(options.verb);
    record_.unit = std::move(options.unit);
    record_.total = options.total;
    record_.keepCopy = options.keepCopy;
    record_.started = options.now ? options.now : std::time(nullptr);
    record_.pid = static_cast<long>(::getpid());
    record_.copy = copyTableFiles(table, options.keepCopy, record_.started);
    try {
        writeRecord(true);
    } catch (...) {
        File::remove(recordPath_);
        if (!record_.keepCopy) removeCopy(record_.copy);
        throw;
    }
    active_ = true;
}

ChangeRun::~ChangeRun() {
    if (!active_) return;
    try {
        rollback();
    } catch (...) {
    }
}

void ChangeRun::writeRecord(bool sync) {
    std::string text = "verb=" + record_.verb + "\nunit=" + record_.unit + "\nstarted=" + std::to_string(record_.started) +
                       "\ndone=" + std::to_string(record_.done) + "\ntotal=" + std::to_string(record_.total) +
                       "\ncopy=" + baseName(record_.copy) + "\nkeep=" + (record_.keepCopy ? "1" : "0") +
                       "\npid=" + std::to_string(record_.pid) + "\n";
    const std::string temp = siblingName(table_.path(), privateSuffix("run"), ".");
    try {
        File f(temp, File::Mode::CreateNew);
        f.writeAt(text.data(), text.size(), 0);
        if (sync) f.sync();
        f.close();
        File::rename(temp, recordPath_);
    } catch (...) {
        File::remove(temp);
        throw;
    }
    if (sync) syncFolder(recordPath_);
    lastWrite_ = std::chrono::steady_clock::now();
}

void ChangeRun::setTotal(uint64_t total) {
    if (total == record_.total) return;
    record_.total = total;
    if (!active_) return;
    try {
        writeRecord(false);
    } catch (const Error&) {
    }
}

void ChangeRun::progress(uint64_t done) {
    record_.done = done;
    if (!active_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - lastWrite_ < std::chrono::milliseconds(500)) return;
    try {
        writeRecord(false);
    } catch (const Error&) {
        // The count in the record is only for the message after a crash.
        lastWrite_ = now;
    }
}

void ChangeRun::finish() {
    if (!active_) return;
    table_.syncFiles();
    active_ = false;
    File::remove(recordPath_);
    syncFolder(recordPath_);
    if (!record_.keepCopy) {
        try {
            removeCopy(record_.copy);
        } catch (const Error&) {
            // A private copy left behind goes with the next open's leftovers.
        }
    }
}

void ChangeRun::rollback() {
    if (!active_) return;
    table_.replaceFilesFrom(record_.copy);
    active_ = false;
    File::remove(recordPath_);
    syncFolder(recordPath_);
    if (!record_.keepCopy) removeCopy(record_.copy);
}

std::string ChangeRun::undo(const std::string& cause) {
    std::string text = failureText(cause);
    try {
        rollback();
        return text;
    } catch (const std::exception& e) {
        active_ = false;  // the record stays: the next open tells and offers the copy
        std::string path = table_.path();
        return record_.verb + " failed" + afterText(record_) + ": " + cause + ". The copy made before it could not be put back (" +
               failureCause(e) + "); \"addrova-batch restore " + path + "\" puts it back.";
    }
}

std::string ChangeRun::failureText(const std::string& cause) const {
    return record_.verb + " failed" + afterText(record_) + ": " + cause + ". The address file was left as it was.";
}

void removeLeftoverTemps(const std::string& dbfPath) {
    const std::string dir = dirName(dbfPath);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    std::vector<std::string> names, records;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".run") == 0) records.push_back(dir + name);
        if (privateNameOfDeadProcess(name)) names.push_back(name);
    }
    ::closedir(d);
    if (names.empty()) return;
    // The private copies of interrupted runs stay until they are put back or given up.
    std::set<std::string> kept;
    for (const auto& r : records) {
        try {
            std::string text = readWhole(r);
            auto rec = parseRecord(r, text);
            if (rec && !rec->copy.empty())
                for (const auto& f : tableFiles(rec->copy)) kept.insert(baseName(f));
            // Companions of a copy whose name differs only in the extension's case.
            if (rec && !rec->copy.empty()) kept.insert(baseName(stemOf(rec->copy)));
        } catch (const Error&) {
        }
    }
    for (const auto& name : names) {
        bool keep = kept.count(name) != 0;
        for (const auto& k : kept)
            if (!keep && name.size() > k.size() && name.compare(0, k.size() + 1, k + ".") == 0) keep = true;
        if (keep) continue;
        try {
            File::remove(dir + name);
        } catch (const Error&) {
        }
    }
}

}  // namespace addrova::store
