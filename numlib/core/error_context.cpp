// The routine stack, postings and levels of the error context.
#include "numlib/core/error_context.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "numlib/core/call_frames.h"
#include "numlib/core/entry_frame.h"
#include "numlib/core/format.h"

namespace nml::detail {
namespace {

constexpr std::array<signed char, kTypeCount> kPrint{0, 0, 0, 1, 1, 1, 1, 1, 1};
constexpr std::array<signed char, kTypeCount> kStop{0, 0, 0, 0, 1, 1, 0, 0, 1};
constexpr std::array<signed char, kTypeCount> kTraceback{0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr std::array<signed char, kTypeCount> kImmediate{0, 0, 0, 0, 0, 1, 1, 1, 1};

std::atomic<PostHook> g_post_hook{nullptr};

// Frees this thread's context when the thread ends, after giving back what
// calls it left by a long jump still hold: the lock, its count in the
// signal trap.
struct ContextOwner {
    ~ContextOwner()
    {
        if (t_context != nullptr) {
            Drop_Frames(*t_context, 0, false);
            while (t_context->trap_depth > 0) nml_err_trap_signals(0);
        }
        Library_Set_Depth(0);
        delete t_context;
        t_context = nullptr;
    }
};

bool Same_Name(const char* a, const char* b)
{
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

void Set_Levels0(ErrorContext& c)
{
    c.level0_type = c.Top().type;
    c.level0_code = c.Top().code;
}

// Prints the current message as type and code through the printer, with a
// traceback when the type asks for one.
void Print_Always(ErrorContext& c, int type, int code)
{
    SharedOptions& o = Options();
    Report_Message_File();
    {
        const OutsideLibrary outside;
        o.printer.load()(type, code, c.Top().name, c.message.data());
    }
    if (o.traceback[static_cast<std::size_t>(type)] != 0) Print_Traceback();
}

// The same where the type's messages are printed.
void Print_Message(ErrorContext& c, int type, int code)
{
    if (Options().print[static_cast<std::size_t>(type)] != 0) Print_Always(c, type, code);
}

void Call_Back(int type, int code, const char* message)
{
    const nml_err_callback callback = g_callback.load();
    if (callback == nullptr) return;
    const OutsideLibrary outside;
    callback(type, code, message);
}

// A posting the machinery cannot take: reported and stopped at once.
[[noreturn]] void Bad_Posting(ErrorContext& c, int type, const char* message_template)
{
    if (c.top + 1 < kStackSize) nml_err_push_name("nml_e1mes");
    c.message = Format("Error type must be -1,...,8, but type = %d.  Message = \"%s\"", type,
                       message_template != nullptr ? message_template : "");
    Print_Always(c, NML_INTERNAL, 160);
    Stop(NML_INTERNAL);
}

}  // namespace

constinit thread_local ErrorContext* t_context = nullptr;

ErrorContext::ErrorContext()
{
    message.reserve(4096);
    post_template.reserve(256);
    stack[0] = RoutineRec{0, 1, 0, "USER"};
}

ErrorContext& Make_Context()
{
    static thread_local ContextOwner owner;
    (void)owner;
    if (t_context == nullptr) {
        auto* c = new ErrorContext;
        Find_Thread_Stack(*c);
        t_context = c;
    }
    return *t_context;
}

SharedOptions::SharedOptions()
{
    for (std::size_t t = 0; t < kTypeCount; ++t) {
        print[t] = kPrint[t];
        stop[t] = kStop[t];
        traceback[t] = kTraceback[t];
        immediate[t] = kImmediate[t];
    }
}

SharedOptions& Options()
{
    static SharedOptions options;
    return options;
}

std::mutex& Message_Lock()
{
    static std::mutex lock;
    return lock;
}

void Quiet_Success_Slow(ErrorContext* c)
{
    if (c == nullptr) {
        Call_Back(0, 0, "");
        return;
    }
    RoutineRec& caller = c->Top();
    if (c->top == 0) c->message.clear();
    if (caller.user_level != 0) Call_Back(0, 0, c->message.c_str());
    if (caller.type == 0) caller.code = 0;
    c->level0_type = c->level1_type = c->level0_code = c->level1_code = 0;
}

void Unwind_Routines(ErrorContext& c, int top)
{
    while (c.top > top && c.top > 0) {
        RoutineRec& below = c.stack[static_cast<std::size_t>(c.top - 1)];
        if (below.type <= c.Top().type) {
            below.type = c.Top().type;
            below.code = c.Top().code;
        }
        --c.top;
    }
}

void Set_Post_Hook(PostHook hook) { g_post_hook.store(hook); }

void Stop(int status)
{
    std::fflush(nullptr);
    std::exit(status);
}

}  // namespace nml::detail

using namespace nml::detail;

extern "C" {

void nml_err_push_name(const char* name)
{
    ErrorContext& c = Context();
    // Entry from user level drops a deferred message of an earlier call.
    if (c.top == 0) c.message.clear();
    if (c.top + 1 >= kStackSize) {
        nml_err_post(NML_INTERNAL, 60000);
        Stop(NML_INTERNAL);
    }
    ++c.top;
    c.Top() = RoutineRec{0, 0, 0, name != nullptr ? name : ""};
    c.level0_type = c.level1_type = c.level0_code = c.level1_code = 0;
}

void nml_err_pop_name(const char* name)
{
    ErrorContext& c = Context();
    if (c.signal_caught != 0) {
        // Unwind the routines a trapped signal interrupted; their errors
        // pass down as on a normal return.
        c.signal_caught = 0;
        int own = c.top;
        while (own > 1 && !Same_Name(c.stack[static_cast<std::size_t>(own)].name, name)) --own;
        Unwind_Routines(c, own);
    }
    if (c.top == 0 || !Same_Name(c.Top().name, name)) {
        nml_err_param_string(1, name);
        nml_err_param_string(2, c.Top().name);
        nml_err_post(NML_INTERNAL, 60001);
        Stop(NML_INTERNAL);
    }
    RoutineRec& self = c.Top();
    RoutineRec& caller = c.stack[static_cast<std::size_t>(c.top - 1)];
    if (caller.user_level != 0) {
        Call_Back(self.type, self.code, c.message.c_str());
        if (!c.message.empty()) Print_Message(c, self.type, self.code);
        if (Options().stop[self.type] != 0) Stop(self.type);
    }
    if (caller.type <= self.type) {
        caller.type = self.type;
        caller.code = self.code;
        c.level0_type = self.type;
        c.level0_code = self.code;
    }
    c.level1_type = self.type;
    c.level1_code = self.code;
    --c.top;
}

// Brackets a call of the caller's code from a public's work.
void nml_err_user_code(const char* onoff)
{
    const bool on = onoff != nullptr && onoff[0] != '\0' && (onoff[1] == 'N' || onoff[1] == 'n');
    if (on) {
        Caller_Code_Begin(NML_FRAME_TOP());
    } else {
        Caller_Code_End(NML_FRAME_TOP());
    }
    Context().Top().user_level = on ? 1 : 0;
}

void nml_err_param_int(int slot, int value)
{
    if (slot >= 1 && slot <= 9) Context().params.ints[static_cast<std::size_t>(slot)] = value;
}

void nml_err_param_float(int slot, float value) { nml_err_param_double(slot, value); }

void nml_err_param_double(int slot, double value)
{
    if (slot >= 1 && slot <= 9) Context().params.reals[static_cast<std::size_t>(slot)] = value;
}

void nml_err_param_complex_f(int slot, float re, float im) { nml_err_param_complex_d(slot, re, im); }

void nml_err_param_complex_d(int slot, double re, double im)
{
    if (slot >= 1 && slot <= 9) Context().params.complexes[static_cast<std::size_t>(slot)] = {re, im};
}

void nml_err_param_string(int slot, const char* text)
{
    // The sign only says how the text is kept; INT_MIN has no positive.
    const int s = slot < 0 && slot != INT_MIN ? -slot : slot;
    if (s >= 1 && s <= 9) Context().params.strings[static_cast<std::size_t>(s)] = text != nullptr ? text : "";
}

void nml_err_post(int type, int code)
{
    // The template lives in a buffer the next lookup reuses: copy it, into
    // the context, since the caller's callback or printer may leave the
    // posting by a long jump. A posting they make reuses the copy only
    // once this one has expanded it.
    ErrorContext& c = Context();
    c.post_template.assign(Message_Text(code));
    nml_e1mes(type, code, c.post_template.c_str());
}

void nml_e1mes(int type, int code, const char* message_template)
{
    ErrorContext& c = Context();
    if (type < -1 || type > 8 || (type == -1 && code <= 0 && code != -1)) {
        Bad_Posting(c, type, message_template);
    }
    RoutineRec& self = c.Top();
    if (type == -1 && code == -1) {
        type = self.type;
        code = self.code;
    }
    if (type == -1) {
        self.code = code;
    } else if (type == 0 && code == 0) {
        c.message.clear();
        self.type = 0;
        self.code = 0;
    } else {
        self.type = static_cast<unsigned char>(type);
        self.code = code;
        const bool has_template = message_template != nullptr && std::strcmp(message_template, " ") != 0;
        c.message = has_template ? Expand_Message(message_template, c.params) : std::string();
        if (const PostHook hook = g_post_hook.load(); hook != nullptr) hook(type, code, self.name, c.params);
        if (Options().immediate[static_cast<std::size_t>(type)] != 0) {
            Call_Back(type, code, c.message.c_str());
            if (!c.message.empty()) Print_Message(c, type, code);
            c.message.clear();
        }
        if (type == NML_INTERNAL) Stop(NML_INTERNAL);
    }
    Set_Levels0(c);
}

static int Level_Value(int level, bool want_type)
{
    ErrorContext& c = Context();
    if (level != 0 && level != 1) {
        nml_err_param_int(1, 0);
        nml_err_param_int(2, 1);
        nml_err_param_int(3, level);
        nml_err_param_string(1, "level");
        nml_err_post(NML_INTERNAL, 122);
        return 0;
    }
    if (want_type) return level == 0 ? c.level0_type : c.level1_type;
    return level == 0 ? c.level0_code : c.level1_code;
}

int nml_err_type_at_level(int level) { return Level_Value(level, true); }
int nml_err_code_at_level(int level) { return Level_Value(level, false); }
int nml_err_current_type(void) { return Context().Top().type; }
int nml_err_last_code(void) { return Context().level1_code; }
void nml_err_set_callback(nml_err_callback callback) { g_callback.store(callback); }

}  // extern "C"
