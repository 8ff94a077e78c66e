#pragma once
// The rows of the command registry and of the query object whose transaction does not run on the
// account set's writer (store/WriteQueue.h): commands of the system database (Scope::System) that
// write, commands that run their own steps (Scope::Own, whatever they declare: the dispatcher opens no
// transaction for them), and query methods that write elsewhere than on the session's account set, or
// whose route decides where and how they run. The dispatcher opens no transaction on the writer for them and
// sets no narrowed caller's grants (NarrowedWrites); a session's own connection of an account set only
// reads (query_only, store/Store.h), so whatever such a row writes of an account set it writes on the
// set's writer (writeOnAccountSet, WriteQueue::runAlone), where the triggers of existing keys are
// (store/WriteScope.h), or, for a restore's page copy, on a connection of its own. Each such row says
// here why it may run so and where its writes go; the write-scope test refuses a row without its reason,
// and a reason of a row that is none.

namespace belq::server {

struct OutsideWriter {
    const char* name;  // the command or query method
    const char* why;
};

inline constexpr OutsideWriter kOutsideWriter[] = {
    // Account sets and their books, in the system database and in files.
    {"UACNTOPENSYSACCOUT",
     "the opening date of the books is the account set's registration in the system database (books right); its copy in the set's file is "
     "written on the set's writer"},
    {"UACNTUNOPENSYSACCOUT",
     "the opening date of the books is the account set's registration in the system database (books right); its copy in the set's file is "
     "written on the set's writer"},
    {"UACNTCREATEDATABASE", "makes the file of a new account set, pending for this session: no account set's books are written"},
    {"UACNTADDACCOUNT", "registers the session's pending database as an account set, in the system database"},
    {"UACNTDELETEACCOUNT", "removes an account set (after a backup) once its administrator's password was confirmed: its file, not its rows"},
    {"QSYSTGetBackUpSelf", "the daily backup times of the session's account set, kept in the system database; their copy in the set's file on its writer"},
    // Log-ins, backups and the administration of a whole account set.
    {"QBSCEGetTradeunitben", "reads the own-company print data, also before a user logged in; writes nothing"},
    {"QSYSTGetUpdateIdValue", "the clients' heartbeat: touches no database"},
    {"QUSERCheckLogin", "the user log-in: binds the session, writes no row of the books"},
    {"QUSERGetAdminPass", "checks the administrator's password before a deletion: writes no row of the books"},
    {"UUSERUpdateCorpPass", "the company password, in the system database"},
    {"UUSERUpdateBackUp", "copies the account set into a backup file: writes no row of the books"},
    {"UUSERUpdateReBackUp",
     "a restore copies the backup's pages over the whole database file under the restore right, in one transaction, on a connection of its "
     "own (a page copy is no statement the writer's rules could judge), with the set's calls held meanwhile"},
    {"QUSERGetBackUpList", "lists the backup files of the session's account set: writes nothing"},
    {"UUSERUpdateQingkong",
     "the clearing empties the business tables whole, user 1 only, after a backup (read on the session's connection): its deletions run "
     "on the set's writer, in one transaction of their own"},
    {"UUSERExecSQL",
     "the administrator's SQL executor logs each batch apart from it, on the set's writer; a batch that only reads runs on the session's "
     "own connection, which cannot write; one that writes runs on the writer alone in its transaction, stopped and undone at the bound"},
    // Query methods.
    {"QuerySQL",
     "free SQL: a batch of which any statement writes (as the engine prepares it) runs on the writer; a batch of reads in a "
     "read transaction on the session's connection"},
    {"GetUserGroup", "reads the user groups of an account set chosen before the log-in; writes nothing"},
    {"ExecSQL",
     "free SQL: on the session's account set it runs on the writer; its route sends the bill-style statement to the system "
     "database and the initial script to the session's pending database"},
};

}  // namespace belq::server
