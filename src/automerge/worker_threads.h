#pragma once

namespace automerge {

// A large document's save is spread over a few worker threads that stay for the life of the
// process. A process that saves once and exits (one command-line call) loses more starting them,
// and stopping them at exit, than they win: it turns them off before its first save, and every
// save then runs on the thread that calls it. The saved bytes are the same either way.
void setWorkerThreadsEnabled(bool enabled);

} // namespace automerge
