/* The public header compiles as C99 and its functions link and run from C. */
#include <stdio.h>

#include "numlib/nml.h"

static int g_calls = 0;
static void count_call(void) { ++g_calls; }

int main(void)
{
    int flag = 0, key = 0, print = -1, stop = -1, value = 7;
    nml_error_options(NML_SET_STOP, NML_TERMINAL, 0, NML_GET_PRINT, NML_TERMINAL, &print, 0);
    nml_e1pos(-NML_FATAL, &print, &stop);
    if (print != 1 || stop != 1) return 1;

    nml_err_push_name("c_caller");
    nml_err_param_int(1, 3);
    nml_err_param_string(1, "n");
    nml_err_post(NML_WARNING, 1001);
    if (nml_err_type_at_level(0) != NML_WARNING || nml_err_code_at_level(0) != 1001) return 2;
    nml_e1mes(0, 0, " ");
    nml_err_pop_name("c_caller");

    nml_run_once(&flag, count_call);
    nml_run_once(&flag, count_call);
    nml_tsd_key_new(&key, NULL);
    if (g_calls != 1 || nml_tsd_set(key, &value) != 0 || nml_tsd_get(key) != &value) return 3;
    puts("numlib C interface works");
    return 0;
}
