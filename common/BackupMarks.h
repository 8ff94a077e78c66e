#pragma once
// The marks a client puts in the parameter of "UUSERUpdateBackUp" to say how a backup whose name the
// company holds already is to be taken; each is followed by the very name it is for, so that a
// parameter a window keeps from an earlier call (the name the server answered) never acts on another.
// Without a mark a name that exists is refused (the backup window then asks).

namespace belq::backupmarks {

// The administrator answered Yes to the window's question: the older backup of the name is replaced.
inline constexpr const char* kReplace = "replace:";
// A safety backup nobody is asked about (before a deletion or a clearing, in the session that has
// confirmed the set's administrator password): it takes the first free name of name, name_2, ...
inline constexpr const char* kNextFree = "nextfree:";

}  // namespace belq::backupmarks
