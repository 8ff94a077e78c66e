#pragma once
// The start of a data folder, before the server serves it. The system database is checked
// (checkSystemDatabase) and never replaced silently:
//   ready                       the server's own unfinished work is removed (creations, backups, the
//                               copies of uploads), the registrations are completed, and what the
//                               folder holds that no account set names, or what an account set names
//                               that the folder lacks, is reported and left in place;
//   missing or empty            made anew only in a folder without account-set files; beside them the
//                               start stops and names the way out: its backup, or --rebuild-registry;
//   shown damaged               the same way out; the rebuild sets the file aside (quarantine/<time>/);
//   not writable, disk full,    the start stops and changes nothing: the file is not known to be
//   any other failure to open   damaged, so no advice sets it aside, and the rebuild refuses as well
//                               (it would set an intact file aside and make the companies again with
//                               the rebuild password). A full disk is named as one.

#include "store/Accounts.h"

#include <QString>

namespace belq::server {

struct StorageStart {
    bool rebuild = false;     // --rebuild-registry
    QString rebuildPassword;  // the password of the companies the rebuild makes again
    RoomOf room = diskRoom;   // the room left on a folder's file system (tests give their own)
};

// Opens the data folder for serving as above; logs what it did. False when the start must stop, with the
// reason and the way out in `refusal`.
bool startStorage(Store& store, const StorageStart& how, QString* refusal);

}  // namespace belq::server
