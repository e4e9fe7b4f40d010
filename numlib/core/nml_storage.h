/* Keyed storage, run-once flags and the unit streams of the numerical
   library. Callable from C. */
#ifndef NML_STORAGE_H
#define NML_STORAGE_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Hands out the next key (the first is 1); the destructor is not kept. */
int nml_tsd_key_new(int *key, void (*destructor)(void *));
/* 0 when stored, 12 when memory ran out, 22 for a key never handed out. */
int nml_tsd_set(int key, void *value);
/* The cell of key, NULL when none was stored. */
void *nml_tsd_get(int key);
/* Calls function once for the flag, which starts at 0. */
int nml_run_once(int *flag, void (*function)(void));
/* Units 1 to 3 (input, output, error): a positive unit reads its stream
   into *stream, a negative one replaces it by *stream. */
void nml_unit_stream(int unit, FILE **stream);

#ifdef __cplusplus
}
#endif

#endif
