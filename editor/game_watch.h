// The editor's watch on the save file it has open. While the editor waits
// for a key, another program's save (the game's) is noticed: the file is
// looked at by its name, and when it holds other bytes than the session
// knows, or is gone, that is kept until the screen that can act on it takes
// it. On a character's screen or in the position editor a line at the foot
// of the screen says so at once; the main screen is told through
// con::read_key_or_wake().
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "model/save_session.h"
#include "platform/console.h"
#include "platform/file_watch.h"

namespace vd {

class GameWatch : public con::WakeSource {
  public:
    explicit GameWatch(const SaveSession& session);

    int fd() const override { return watch_.fd(); }
    int timeout_ms() const override;
    bool woke() override;
    void before_present() override;

    // Someone else saved the file since the session last read it (or the
    // last take()): its bytes, and the local time it was noticed.
    bool saved() const { return saved_; }
    const std::vector<std::uint8_t>& saved_bytes() const { return saved_bytes_; }
    std::time_t saved_at() const { return saved_at_; }
    // The file is not there (deleted and not made again yet).
    bool missing() const { return missing_; }
    // The session has read the file anew (or written it): what was noticed is
    // dealt with.
    void taken();
    // Whether the notice line is drawn when a save is noticed: on while the
    // main screen is not the one waiting.
    void draw_notices(bool on) { draw_notices_ = on; }

    // "The game saved SAVEGAME.DBS at 21:14:03"
    std::string saved_words() const;

  private:
    void draw_notice() const;

    const SaveSession& session_;
    platform::FileWatch watch_;
    bool saved_ = false;
    bool missing_ = false;
    bool draw_notices_ = false;
    std::vector<std::uint8_t> saved_bytes_;
    std::time_t saved_at_ = 0;
};

// The local time as HH:MM:SS.
std::string clock_time(std::time_t t);

}  // namespace vd
