// The cooperative stop of the running conversion jobs. A job checks it
// between its writes: once asked, it writes nothing more, closes its files
// (each ends on a whole line, since every write holds whole lines) and
// finishes with RC_STOPPED. Asking is async-signal-safe, so a signal handler,
// a console control handler or the dialog's thread may ask; the request holds
// for every job until it is withdrawn.
#pragma once

// Asks every running and later job to stop after its current write.
void RequestJobStop();

// Whether a stop has been asked for and not withdrawn.
bool JobStopRequested();

// Withdraws the request: later jobs run to their end again.
void WithdrawJobStop();
