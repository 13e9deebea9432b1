// Another program that has a season file open, as a database browser, a
// backup script, an auto-download utility or a crashed writer has it:
//   season_holder read <file>         holds a read transaction
//   season_holder exclusive <file>    holds the file locked for writing
//   season_holder write <file> <sql>  runs sql in a transaction whose pages
//                                     reach the file, and never commits
//   season_holder commit <file> <sql> [wait]
//                                     takes the file for writing, runs sql
//                                     and commits, as a utility storing a
//                                     batch; with wait it holds its write
//                                     lock until standard input gives a line
//                                     or ends
//   season_holder wal <file> <sql>    puts the file in write-ahead-log mode,
//                                     runs sql and commits, the change left
//                                     in the log (no checkpoint), and keeps
//                                     the file open
// It prints "holding" once it holds the file. read, exclusive and wal then
// end their transaction (wal closes the file, which moves the log into it)
// and exit when standard input gives a line or ends; write waits to be
// killed (wal killed leaves the log and its index beside the file); commit
// prints "committed" and exits 0 once its change is in the file, or exits 1.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "season_holder: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no memory");
    return 1;
}

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(db, "open");
    sqlite3_busy_timeout(db, 10000);
    if (mode == "read") {
        if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            return fail(db, "read");
    } else if (mode == "exclusive") {
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(db, "lock");
    } else if (mode == "write" && argc == 4) {
        // A page cache this small makes the engine write changed pages into
        // the file before the transaction ends, as a large write does.
        if (sqlite3_exec(db, "PRAGMA cache_size = 4; BEGIN", nullptr, nullptr, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(db, argv[3], nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(db, "write");
    } else if (mode == "wal" && argc == 4) {
        char* journalMode = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            journalMode = sqlite3_mprintf("%s", sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        const bool wal = journalMode && std::strcmp(journalMode, "wal") == 0;
        sqlite3_free(journalMode);
        if (!wal ||
            sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; BEGIN IMMEDIATE", nullptr, nullptr,
                         nullptr) != SQLITE_OK ||
            sqlite3_exec(db, argv[3], nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(db, "wal");
    } else if (mode == "commit" &&
               (argc == 4 || (argc == 5 && std::strcmp(argv[4], "wait") == 0))) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, argv[3], nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(db, "write");
        say("holding\n");
        if (argc == 5) {
            char line[16];
            (void)std::fgets(line, sizeof line, stdin);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(db, "commit");
        if (sqlite3_close(db) != SQLITE_OK) return fail(db, "close");
        say("committed\n");
        return 0;
    } else {
        return 2;
    }
    say("holding\n");
    if (mode == "write")
        for (;;) pause();
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
