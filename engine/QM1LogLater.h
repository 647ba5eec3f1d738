// The process log's writer thread, started later than the log itself.
//
// The process-wide engine (QM1Log.h) starts before main and takes records at
// once. A program whose first moments count says QM_LOG_WRITER_LATER() once
// (at namespace scope, in a source file of its start-up): the engine still
// takes every record from the start, but its writer thread (finding the folder,
// opening the file, writing) waits until the program calls StartLogWriter, or
// at the latest until logging stops (StopLogging, the process's end), so a
// program that ends early loses nothing.
#pragma once

// Lets the process-wide engine's writer start when the program held it back;
// the records posted meanwhile are written first, in their order. Does nothing
// otherwise, and after the first call.
void StartLogWriter();

#define QM_LOG_WRITER_LATER() \
  extern "C" bool QmLogWriterLater() { return true; }
