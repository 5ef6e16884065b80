// What must never lose a user's data: a table in use is not re-created, a file is not written over
// while it is read, a bulk change is all or nothing, and a change cut short is told and undone.

#include "AddressFile.h"
#include "File.h"
#include "Run.h"
#include "SystemTables.h"
#include "Table.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace addrova;
using namespace addrova::store;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string batch(const test::TempDir& dir, const std::string& args, int* status) {
    return test::run("cd '" + dir.path() + "' && ADDROVA_HOME='" + dir.file("home") + "' '" ADDROVA_BATCH_PATH "' " +
                         args + " 2>&1",
                     status);
}

// Hidden private files (temporaries, private copies) left in a folder.
std::vector<std::string> hiddenFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n[0] == '.') out.push_back(n);
    }
    return out;
}

void fill(const std::string& path, int n) {
    ASSERT_EQ(createAddressFile(path, defaultWidths()), "");
    Table t;
    ASSERT_EQ(openAddressFile(path, t), "");
    for (int i = 0; i < n; ++i) {
        t.appendBlank();
        t.setString("LNAME", "Name" + std::to_string(i));
        t.setString("STATE", i % 3 ? "NY" : "CA");
        t.setMemo("MEMO", "note " + std::to_string(i));
        t.setLogical("ISDEL", false);
        t.post();
    }
}

}  // namespace

// A system table that exists but cannot be opened is never replaced by an empty one.
TEST(DataSafety, SystemTableInUseOrDamagedIsNotRecreated) {
    const struct {
        SystemTable which;
        const char* stem;
    } tables[] = {{SystemTable::Letter, "LETTER"},
                  {SystemTable::Report, "REPORT"},
                  {SystemTable::Envelope, "ENVELOPE"},
                  {SystemTable::Label, "LABEL"}};
    for (const auto& c : tables) {
        SCOPED_TRACE(c.stem);
        test::TempDir dir;
        const std::string sys = dir.path() + "/";
        Table holder;
        ASSERT_EQ(openSystemTable(c.which, holder, sys), "");
        holder.appendBlank();
        holder.setString("DESCRIPT", "Kept");
        holder.post();
        holder.flush();

        // In use by another holder (flock conflicts between two opens, also in one process).
        Table second;
        const std::string inUse =
            std::string("Unable to Open or Create ") + c.stem + ".DBF\nIt is in use by another Addrova window or process.";
        EXPECT_EQ(openSystemTable(c.which, second, sys), inUse);
        EXPECT_EQ(openSystemTable(c.which, second, sys, OpenMode::ReadOnly), inUse);
        EXPECT_EQ(holder.recCount(), 1u);
        holder.close();

        // Readers share the table.
        Table r1, r2;
        EXPECT_EQ(openSystemTable(c.which, r1, sys, OpenMode::ReadOnly), "");
        EXPECT_EQ(openSystemTable(c.which, r2, sys, OpenMode::ReadOnly), "");
        EXPECT_EQ(r2.recCount(), 1u);
        r1.close();
        r2.close();

        // Damaged: the bytes stay as they are.
        const std::string path = sys + c.stem + ".DBF";
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a table at all, but the user's bytes"; }
        std::string problem = openSystemTable(c.which, second, sys);
        EXPECT_EQ(problem.rfind(std::string("Unable to Open or Create ") + c.stem + ".DBF\nIt is damaged: ", 0), 0u)
            << problem;
        EXPECT_EQ(slurp(path), "not a table at all, but the user's bytes");
    }
}

// Another process printing letters holds LETTER.DBF; a second one that only reads a letter is
// refused (or shares it) and the letters are all still there afterwards.
TEST(DataSafety, SecondProcessLeavesLettersAlone) {
    test::TempDir dir;
    int status = 0;
    const std::string sys = dir.file("home/sysdata/");
    batch(dir, "sysdata", &status);
    ASSERT_EQ(status, 0);
    Table letters;
    ASSERT_EQ(openSystemTable(SystemTable::Letter, letters, sys), "");
    const uint32_t stored = letters.recCount();
    ASSERT_GT(stored, 0u);
    const std::string out = batch(dir, "letter-export \"Business Letter\" out.rtf", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("Unable to Open or Create LETTER.DBF\nIt is in use by another Addrova window or process."),
              std::string::npos)
        << out;
    letters.close();
    ASSERT_EQ(openSystemTable(SystemTable::Letter, letters, sys, OpenMode::ReadOnly), "");
    EXPECT_EQ(letters.recCount(), stored);
    // With the table only read, two readers go side by side.
    batch(dir, "letter-export \"Business Letter\" out.rtf", &status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(fs::file_size(dir.file("out.rtf")), 100u);
}

// Writing a file that is (a name for) the file being read is refused before anything is written.
TEST(DataSafety, ExportOntoItsOwnSourceIsRefused) {
    test::TempDir dir;
    fill(dir.file("a.dbf"), 50);
    fs::create_symlink("a.dbf", dir.file("link.dbf"));
    fs::create_directory(dir.file("sub"));
    const std::string before = slurp(dir.file("a.dbf")) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx"));
    for (const char* target : {"--dbf ./a.dbf", "--dbf link.dbf", "--dbf sub/../a.dbf", "--text ./a.dbf",
                               "--text a.fpt", "--text ./a.cdx", "--text link.dbf"}) {
        SCOPED_TRACE(target);
        int status = 0;
        std::string out = batch(dir, std::string("export a.dbf ") + target, &status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find("Cannot copy a file to itself!"), std::string::npos) << out;
        EXPECT_EQ(slurp(dir.file("a.dbf")) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx")), before);
    }
    // A text file named after the table is another file.
    int status = 0;
    batch(dir, "export a.dbf --text a.txt", &status);
    EXPECT_EQ(status, 0);
    // Importing a table into itself through a link is refused as well.
    batch(dir, "import-dbf a.dbf link.dbf", &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(slurp(dir.file("a.dbf")) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx")), before);
}

TEST(DataSafety, BlankFilterOfAWritingVerbIsAUsageError) {
    test::TempDir dir;
    fill(dir.file("a.dbf"), 10);
    for (const char* args : {"delete a.dbf --filter ''", "delete a.dbf --filter '   '", "delete a.dbf --not-filter ''",
                             "convert-case a.dbf --fields LNAME --to upper --filter ' '",
                             "replace a.dbf --field LNAME --contains N --set X --filter ''"}) {
        SCOPED_TRACE(args);
        int status = 0;
        std::string out = batch(dir, args, &status);
        EXPECT_EQ(status, 2) << out;
    }
    int status = 0;
    EXPECT_EQ(batch(dir, "count a.dbf", &status), "10\n");
}

// A pack keeps its table locked until the packed files bear its name; others are refused meanwhile
// and never take its temporary files away.
TEST(DataSafety, OpeningDuringAPackIsRefused) {
    test::TempDir dir;
    int status = 0;
    batch(dir, "demo a.dbf 60000", &status);
    ASSERT_EQ(status, 0);
    batch(dir, "delete a.dbf --filter 'STATE = \"NY\"' --no-safety-copy", &status);
    ASSERT_EQ(status, 0);
    const std::string left = batch(dir, "count a.dbf", &status);
    pid_t pid = fork();
    if (pid == 0) {
        int s = 0;
        batch(dir, "pack a.dbf", &s);
        _exit(s);
    }
    // Opens begin once the pack has begun writing its new files.
    for (int i = 0; i < 20000 && hiddenFiles(dir.path()).empty(); ++i)
        usleep(1000);
    int refused = 0, checks = 0;
    for (;;) {
        int w = 0;
        if (waitpid(pid, &w, WNOHANG) == pid) {
            ASSERT_TRUE(WIFEXITED(w));
            EXPECT_EQ(WEXITSTATUS(w), 0);
            break;
        }
        std::string out = batch(dir, "check a.dbf", &status);
        ++checks;
        if (status != 0) {
            ++refused;
            EXPECT_NE(out.find("in use"), std::string::npos) << out;
        }
    }
    EXPECT_GT(checks, 0);
    EXPECT_EQ(batch(dir, "count a.dbf", &status), left);
    batch(dir, "check a.dbf", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
}

// The mechanism itself: a failing change puts every file back byte for byte; a process that dies
// in a change leaves a record that refuses the next open until the copy is put back.
TEST(DataSafety, ChangeRunIsAllOrNothing) {
    test::TempDir dir;
    const std::string path = dir.file("a.dbf");
    fill(path, 300);
    const std::string before = slurp(path) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx"));
    Table t;
    ASSERT_EQ(openAddressFile(path, t), "");
    ChangeRun::Options o;
    o.verb = "Convert Case";
    o.keepCopy = false;
    try {
        runChange(t, o, [&](ChangeRun& run) {
            uint32_t n = 0;
            for (t.goTop(); !t.eof(); t.skip()) {
                t.setString("LNAME", "CHANGED");
                t.setMemo("MEMO", std::string(500, 'x'));
                t.post();
                run.setTotal(300);
                run.progress(++n);
                if (n == 120) throw Error(path, "Cannot write", errnoWords(ENOSPC));
            }
            return 0;
        });
        FAIL() << "the change did not fail";
    } catch (const ChangeFailed& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Convert Case failed after 120 of 300 records: the disk is full. The address file was left as it was.");
    }
    // The table stays open and usable, as it was.
    t.goTop();
    EXPECT_EQ(t.getString("LNAME"), "Name0");
    t.close();
    EXPECT_EQ(slurp(path) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx")), before);
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
    EXPECT_FALSE(findInterruptedRun(path));

    // Cut short: the child dies half-way, as a killed process would.
    pid_t pid = fork();
    if (pid == 0) {
        Table c;
        if (!openAddressFile(path, c).empty()) _exit(3);
        ChangeRun run(c, {"Convert Case", "records", 300, false, 0});
        uint32_t n = 0;
        for (c.goTop(); !c.eof() && n < 150; c.skip(), ++n) {
            c.setString("LNAME", "HALF");
            c.post();
            run.progress(n);
        }
        c.flush();
        _exit(0);
    }
    int w = 0;
    waitpid(pid, &w, 0);
    ASSERT_TRUE(WIFEXITED(w) && WEXITSTATUS(w) == 0);
    auto run = findInterruptedRun(path);
    ASSERT_TRUE(run);
    EXPECT_EQ(interruptedRunText(path, *run).rfind("The last Convert Case on a.dbf was interrupted after ", 0), 0u);
    try {
        t.open(path, OpenMode::ReadOnly);
        FAIL() << "an interrupted table opened";
    } catch (const InterruptedRunError& e) {
        EXPECT_EQ(e.run().verb, "Convert Case");
    }
    EXPECT_TRUE(restoreInterruptedRun(path));
    EXPECT_EQ(slurp(path) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx")), before);
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
    EXPECT_FALSE(restoreInterruptedRun(path));
}

// Copies and records of a table whose name is as long as a name can be.
TEST(DataSafety, LongFileNamesGetShortenedCompanions) {
    test::TempDir dir;
    const std::string path = dir.file(std::string(246, 'n') + ".dbf");
    fill(path, 5);
    Table t;
    ASSERT_EQ(openAddressFile(path, t), "");
    const std::string dated = copyTableFiles(t, true, 0);
    EXPECT_LE(baseName(dated).size(), 255u);
    EXPECT_TRUE(File::exists(dated));
    EXPECT_TRUE(File::exists(replaceExtension(dated, ".fpt")));
    ChangeRun::Options o;
    o.verb = "Delete Records";
    runChange(t, o, [&](ChangeRun&) {
        t.goTop();
        t.deleteRecord();
        return 0;
    });
    EXPECT_EQ(t.recCount(), 5u);
    t.close();
    EXPECT_FALSE(findInterruptedRun(path));
}

// Mending the index builds the tags again and nothing else: records marked deleted stay in the file.
TEST(DataSafety, CheckRebuildKeepsDeletedRecords) {
    test::TempDir dir;
    fill(dir.file("a.dbf"), 30);
    {
        Table t;
        ASSERT_EQ(openAddressFile(dir.file("a.dbf"), t), "");
        t.go(3);
        t.deleteRecord();
        t.close();
    }
    std::ofstream(dir.file("a.cdx"), std::ios::binary | std::ios::trunc) << "damaged";
    int status = 0;
    std::string out = batch(dir, "check a.dbf --rebuild", &status);
    EXPECT_EQ(status, 0) << out;
    Table t;
    t.open(dir.file("a.dbf"), OpenMode::ReadOnly);
    EXPECT_EQ(t.recCount(), 30u);
    t.go(3);
    EXPECT_TRUE(t.deleted());
    EXPECT_EQ(t.indexState(), IndexState::Ok);
}

// While one holder has the address file, every writing verb of another process is refused with
// "in use" and changes nothing.
TEST(DataSafety, WritingVerbsBesideAHolderAreRefused) {
    test::TempDir dir;
    fill(dir.file("a.dbf"), 20);
    { std::ofstream(dir.file("in.csv")) << "\"Zed\",\"Ann\"\r\n"; }
    const std::string before = slurp(dir.file("a.dbf")) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx"));
    Table holder;
    ASSERT_EQ(openAddressFile(dir.file("a.dbf"), holder), "");
    for (const char* args : {"convert-case a.dbf --fields LNAME --to upper", "delete a.dbf --all",
                             "replace a.dbf --field LNAME --contains N --set X", "import-csv a.dbf in.csv --map 1=LNAME",
                             "statezip a.dbf --tag", "pack a.dbf", "reindex a.dbf", "check a.dbf --rebuild",
                             "export a.dbf --text out.txt"}) {
        SCOPED_TRACE(args);
        int status = 0;
        std::string out = batch(dir, args, &status);
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find("in use"), std::string::npos) << out;
    }
    holder.close();
    EXPECT_EQ(slurp(dir.file("a.dbf")) + slurp(dir.file("a.fpt")) + slurp(dir.file("a.cdx")), before);
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
}
