// veldrin --restore: the copies the backup rule keeps (NAME.BAK .. NAME.BAK.4)
// listed, and one put back through the same road as every other write, so
// that the state before the restore becomes the newest copy in its turn.
#pragma once

namespace vd {

// veldrin --restore FILE [N]; the exit status: 0 listed or restored, 1
// refused (nothing written), 2 wrong arguments.
int restore_command(int argc, char** argv);

}  // namespace vd
