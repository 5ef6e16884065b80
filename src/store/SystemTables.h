#pragma once

#include "Table.h"

#include <functional>
#include <string>

namespace addrova::store {

// The program's own tables in the sysdata directory.
enum class SystemTable { Letter, Report, Envelope, Label, LabelStock, StateRanges };

// The table's stem ("LETTER", "LBLTPL", ...).
std::string systemTableStem(SystemTable which);
// The fields a created table gets (empty for the two supplied tables, which are never created).
std::vector<FieldSpec> systemTableSchema(SystemTable which);

// Opens a system table from sysdataDir (with a trailing '/'), creating the four tables that may be
// created when they are missing, and the tag when the index file is missing (or unusable) and the
// table is open for writing. A table that exists but cannot be opened is left alone. Returns "" on
// success, else the message for the user: "Unable to Open or Create LETTER.DBF" and, on a second
// line, why ("It is in use by another Addrova window or process.").
std::string openSystemTable(SystemTable which, Table& table, const std::string& sysdataDir,
                            OpenMode mode = OpenMode::Exclusive);
// The second line of an open failure's message.
std::string openFailureCause(const Error& e);

// Rebuilds the indexes of all six tables: deletes each index file, packs the table and creates its
// tag. `status` receives the text for each table as it starts, `progress` the engine's percentages.
// Errors in one table are skipped; the result lists them (empty when all went well).
std::vector<std::string> rebuildSystemIndexes(const std::string& sysdataDir,
                                              const std::function<void(const std::string&)>& status = {},
                                              const ProgressFn& progress = {});

}  // namespace addrova::store
