/* Error handling of the numerical library: the routine stack, postings by
   type and code with message parameters, the per-type options and the trap
   of illegal-instruction and access-violation signals. Callable from C. */
#ifndef NML_ERROR_H
#define NML_ERROR_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error types. */
enum {
    NML_NO_ERROR = 0,
    NML_NOTE = 1,
    NML_ALERT = 2,
    NML_WARNING = 3,
    NML_FATAL = 4,
    NML_TERMINAL = 5,
    NML_WARNING_IMMEDIATE = 6,
    NML_FATAL_IMMEDIATE = 7,
    NML_INTERNAL = 8
};

/* Option codes of nml_error_options; the list ends with 0. */
enum {
    NML_SET_PRINT = 10188,          /* int type, int flag */
    NML_GET_PRINT = 10189,          /* int type, int *flag */
    NML_SET_STOP = 10190,           /* int type, int flag */
    NML_GET_STOP = 10191,           /* int type, int *flag */
    NML_GET_TRACEBACK = 10192,      /* int type, int *flag */
    NML_SET_TRACEBACK = 10193,      /* int type, int flag */
    NML_ERROR_STREAM = 10194,       /* FILE *stream (NULL: standard error) */
    NML_ERROR_PRINTER = 10195,      /* nml_err_printer (NULL: standard error printer) */
    NML_ERROR_PATH = 10196,         /* const char *search list, entries split by ';' */
    NML_ERROR_FILE = 10197,         /* const char *name (kept, never used) */
    NML_GET_ERROR_STREAM = 10210,   /* FILE **stream */
    NML_FULL_TRACEBACK = 10301,     /* int flag */
    NML_GET_PRINT_MODE = 50000,     /* int *mode */
    NML_SET_PRINT_MODE = 50001,     /* int mode */
    NML_SIGNAL_TRAPPING = 50012     /* int flag */
};

/* Print modes. */
enum {
    NML_PRINT_STDERR = 50002,
    NML_PRINT_MESSAGE_BOX = 50003,
    NML_PRINT_CONSOLE = 50004
};

typedef void (*nml_err_printer)(int type, int code, const char *routine, char *message);
typedef void (*nml_err_callback)(int type, int code, const char *message);

/* Routine stack. */
void nml_err_push_name(const char *name);
void nml_err_pop_name(const char *name);
void nml_err_user_code(const char *onoff);

/* Message parameters, slots 1 to 9. */
void nml_err_param_int(int slot, int value);
void nml_err_param_float(int slot, float value);
void nml_err_param_double(int slot, double value);
void nml_err_param_complex_f(int slot, float re, float im);
void nml_err_param_complex_d(int slot, double re, double im);
void nml_err_param_string(int slot, const char *text);

/* Postings and their state. nml_e1mes(0, 0, " ") clears the error of the
   routine running now (from the program: the type nml_err_current_type
   reads). */
void nml_err_post(int type, int code);
void nml_e1mes(int type, int code, const char *message_template);
/* Type and code at level 0 (the latest posting or pass-up since the latest
   routine entry) or level 1 (those the routine that returned last handed
   back); a call of a public with an entry frame clears both on entry. So
   from the program, right after such a call returns, level 1 is its
   outcome: type 0 for a success, else its error's type (1 NOTE, 2 ALERT,
   3 WARNING, 4 FATAL, 5 TERMINAL, 6 and 7 the immediate WARNING and FATAL)
   and code. Level 0 mostly holds the same, but not always: a call's error
   passes down to the program's record (nml_err_current_type) only when at
   least as high, and where it does not, level 0 keeps the latest posting
   inside the call, which can be another (a WARNING posted after the call's
   FATAL). Read level 1.
   The publics without an entry frame leave both levels as they were when
   they succeed: use their return values. They are those of nml_complex.h
   (nml_cplx_*, nml_c_div, nml_c_div_d), those of nml_kernels.h but
   nml_*_vmax and nml_*_vmin, those of nml_fit_kernels.h and nml_storage.h,
   nml_dmach, nml_amach, nml_is_nan_d and nml_is_nan_f. When one of them
   posts an error (a zero divisor, an index, dimension or mode text out of
   range), level 1 is that error.
   A level other than 0 and 1 is INTERNAL 122, which stops the program. */
int nml_err_type_at_level(int level);
int nml_err_code_at_level(int level);
/* The type held by the routine running now. From the program that is its
   own record, which keeps the highest type any call has handed back since
   the start (or since nml_e1mes(0, 0, " ")): after a FATAL call it stays 4
   through later successful calls. Not a call's outcome: see level 1. */
int nml_err_current_type(void);
/* The level-1 code. */
int nml_err_last_code(void);
/* Called as each call of a public with an entry frame returns to the
   program, with its type, code and message: type 0 and an empty message
   for a success. An error of type 5 to 7 (TERMINAL and the immediate ones)
   is heard twice: when posted, with its message, and again as the call
   returns, with an empty message. The publics without an entry frame (see
   the levels above) are heard only when they post an error. NULL: none.
   The message is valid only during the callback. */
void nml_err_set_callback(nml_err_callback callback);

/* Options. */
void nml_error_options(int code, ...);
void nml_e1pos(int type, int *print, int *stop);

/* Signal trap of the guarded public functions. */
int nml_err_trap_enabled(void);
void nml_err_trap_signals(int on);

#ifdef __cplusplus
}
#endif

#endif
