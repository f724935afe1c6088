#pragma once
// Work that must be done while the application object still exists, at its end: a process may leave
// main without ending what it started (a test program, a tool), and what is left for the static
// destructors then runs without the event loops' owner.

namespace plat {

// Calls `routine` on the thread that destroys the application object, as the first step of that
// destruction. Each routine registered runs once, the last registered first.
void RunAtAppExit(void (*routine)());

}  // namespace plat
