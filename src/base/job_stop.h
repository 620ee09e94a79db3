// The cooperative stop of a conversion job. A job checks it between its
// writes: once its front end has set the stop of the job's context
// (base/job_context.h), it writes nothing more, closes its files (each ends on
// a whole line, since every write holds whole lines) and finishes with
// RC_STOPPED.
#pragma once

// Whether the stop of the calling thread's job has been set.
bool JobStopRequested();
