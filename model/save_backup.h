// The player's undo: before the first write in a run that changes a byte of a
// file the player cares about (a save file, or a character file replaced by
// Ctrl-S), the file as it was goes beside it as NAME.BAK, and older copies
// move along to NAME.BAK.1 .. NAME.BAK.4 (the oldest is dropped). A run that
// changes nothing leaves every copy alone.
//
// Every writer of a save file goes through back_up_before_first_change:
// SaveSession::write (save_session.h), under write_slot, write_party and
// write_position_record, calls it itself, so a command that writes through
// them needs nothing more. Code that changes a
// save file by other means must call it first and write nothing when it
// returns false.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vd {

// How many copies are kept: NAME.BAK and NAME.BAK.1 .. NAME.BAK.4.
constexpr int kBackupCopies = 5;

// The name of copy `age` of `path` (0 = NAME.BAK, the newest; 1..4 older),
// named after `path` exactly as it is spelled on the disk, so that files
// whose names differ only in case never share a copy.
std::string backup_path(const std::string& path, int age = 0);
// All of them, newest first.
std::vector<std::string> backup_paths(const std::string& path);

// Call right before a write that changes at least one byte of the file at
// `path`, with `current` the whole file as it is now (read through the
// descriptor the caller already holds: opening the file anew would drop a
// lock the caller holds on it). The first call for a path in a run rotates
// the older copies and puts `current` in place as NAME.BAK: written to a
// temporary name, synced, then renamed, each step atomic. Later calls for the
// same path do nothing and return true. The copies below the first free name
// move one age on, so that a name an interrupted run left free is filled and
// five are kept; a NAME.BAK that already holds `current` exactly (left by a
// run that made it and then wrote nothing) is kept as the copy, when it is
// the player's own: another file than `path`, with no second name, of the
// save's owner or this user and not writable by others. The copy and its
// temporary are made with the save's owner and without others' write
// permission. The copy
// counts as made once its folder is synced. False with the reason in *error (the
// file names included): the copy could not be made, and the caller must
// write nothing. *holds_current, when given, tells whether NAME.BAK holds
// `current` exactly because of this call (made or kept now), rather than a
// state of an earlier call of the run.
bool back_up_before_first_change(const std::string& path, std::span<const std::uint8_t> current,
                                 std::string* error, bool* holds_current = nullptr);

// Removes the temporaries of NAME.BAK left beside `path` by killed runs
// (platform::remove_stale_temporaries), all but this process's own: call it
// only while holding the file's lock, when no other veldrin copies it. A
// file at such a name that cannot be one of ours (another user's, a FIFO, a
// second name of a file) is left alone and named in *left_alone.
int remove_stale_backup_temporaries(const std::string& path,
                                    std::vector<std::string>* left_alone = nullptr);

// A write that a kill cuts in half leaves the file a mix of the copy and the
// write; the next run must not take that mix for the player's game and push
// an older copy out for it. So before such a write, note_write leaves a note
// of it beside the copies (a temporary of the copy's naming holding the
// offset and the new bytes); write_seen_through removes this process's notes
// once the write is synced. The first write of a run needs none: the copy
// made for it holds the file exactly as the write found it, so a mix is put
// right from NAME.BAK (the next run keeps the mix as a copy too, and
// NAME.BAK.4 goes); a note spares nobody's work there, and costs every run a
// file made and removed beside the save. adopt_copy_of_torn_write (at open, under the lock,
// before the killed run's temporaries are removed) finds a note of a write
// that `current` shows cut short over NAME.BAK, and then takes NAME.BAK as
// this run's copy: true when it did. Only a note that can only be the
// program's own counts (an ordinary file of the player, with no second name,
// open to nobody else, whose write fits `current` as a prefix that got
// through), over a NAME.BAK that counts as a copy; nothing is opened before
// it is seen to be an ordinary file. A file the game saved since is no such
// mix and is copied as usual.
bool note_write(const std::string& path, std::size_t offset, std::span<const std::uint8_t> bytes,
                std::string* error);
void write_seen_through(const std::string& path);
bool adopt_copy_of_torn_write(const std::string& path, std::span<const std::uint8_t> current);
// Both of the above at open, by one read of the folder: the torn write's copy
// adopted, then the killed runs' temporaries removed.
void tidy_beside_save(const std::string& path, std::span<const std::uint8_t> current,
                      std::vector<std::string>* left_alone);

// The next change of `path` makes a new copy: for a file that was read anew
// because someone else changed it, so that their version is kept too.
void forget_backup_of(const std::string& path);

}  // namespace vd
