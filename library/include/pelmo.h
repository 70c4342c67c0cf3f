/* pelmo synthesis library: turns an MML text file into a WAV file beside it.
 *
 * zow2wav starts a conversion on a worker thread and returns at once; zorun
 * tells whether it still runs; zostop asks it to stop.  One conversion runs at
 * a time: a start while one runs is dropped.  Conversions in one folder, also
 * those of other processes, take turns: one that waits for its folder counts
 * as running, and a stop ends the wait.  Nothing else is reported: the files
 * on disk tell whether a conversion wrote anything. */
#ifndef PELMO_H
#define PELMO_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define PELMO_CALL __stdcall
#else
#define PELMO_CALL
#endif

#if defined(_WIN32)
/* The library's .def file names the exports and their ordinals. */
#define PELMO_API
#else
#define PELMO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Asks the running conversion to stop; does nothing when none runs. */
PELMO_API void PELMO_CALL zostop(void);
/* 1 while a conversion runs, else 0. */
PELMO_API int32_t PELMO_CALL zorun(void);
/* Starts converting the MML text file at path (a zero-terminated byte string
 * of at most 255 bytes; a longer one is refused, nothing is done) into the WAV
 * file beside it.  Dropped while a conversion runs. */
PELMO_API void PELMO_CALL zow2wav(const char* path);

#ifdef __cplusplus
}
#endif

#endif
