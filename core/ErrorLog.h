// The process-wide error log: "vandrell.error.log" in the user's home folder ("./" when HOME is
// unset), created or emptied by the first line of a process, one line per failure.
#pragma once

#include <ostream>

namespace zv::xq
{

// Writes one line per call: errorLog() << "Unable to process" << std::endl;
// Each thread gets its own stream; the line reaches the file whole, in one write, when std::endl
// flushes it, so lines from several threads never interleave. After the log has been torn down at
// process exit, the standard error stream is returned instead.
// Failure paths only: writing a line allocates and takes a lock.
std::ostream& errorLog();

} // namespace zv::xq
