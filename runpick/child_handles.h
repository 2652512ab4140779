// The handles that the commands of a batch file get: standard input, output and error
// as runpick's caller left them, /dev/null in place of one that was closed, and the
// caller's other handles; none that runpick opened itself (such as the terminal that
// the console opens when standard input or output is no terminal).
#pragma once

namespace runpick {

// At program start, before anything is opened: puts /dev/null on each of handles 0,
// 1 and 2 that is closed, so that no later open (the terminal, a menu) takes such a
// number and reaches the commands as their standard input or output; and notes which
// handles the program was started with.
void settle_standard_handles();

// Before the commands run: each handle opened since settle_standard_handles, and
// still open, is made to close when the child starts its program. Does nothing when
// settle_standard_handles has not run.
void keep_own_handles_from_child();

}  // namespace runpick
