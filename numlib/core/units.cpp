// Unit parsing and conversion. A unit expression is a list of tokens joined by
// '*', '/' (the next token only goes in the denominator) and '^' (an integer
// power of the previous token); each token is a unit of the table, possibly
// with a decimal prefix.
#include "numlib/core/units.h"

#include "numlib/core/kernels.h"
#include "numlib/core/machine_tables.h"
#include "numlib/core/post_error.h"
#include "numlib/core/unit_tables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace nml::detail {

namespace {

constexpr int kMaxTokens = 10;
constexpr std::size_t kUnitBuffer = 256;
constexpr std::size_t kNameBuffer = 52;
constexpr float kStandardGravity = 9.80665f;

char upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Bisection of a table sorted by name (strcmp); null when absent.
template <class Entry, int Count>
const Entry* find_by_name(const Entry (&table)[Count], const char* name)
{
    int lo = 0;
    int hi = Count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = std::strcmp(name, table[mid].name);
        if (c == 0) return &table[mid];
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return nullptr;
}

const UnitEntry* find_unit(const char* name) { return find_by_name(kUnits, name); }
const ConstantEntry* find_constant(const char* name) { return find_by_name(kConstants, name); }

struct Token {
    char* text;
    int exponent;
    float factor;
};

// Strips a decimal prefix from a token that is not itself a unit name, so
// that table units such as "AU" or "MICRON" keep their own meaning.
void strip_prefix(Token& t)
{
    if (find_unit(t.text)) return;
    static const char kLetters[] = "AFPNUMCK GTD";
    static const float kLetterFactor[] = {1e-18f, 1e-15f, 1e-12f, 1e-9f, 1e-6f, 1e-3f,
                                          1e-2f,  1e3f,   1e6f,   1e9f,  1e12f, 1e-1f};
    const std::size_t len = std::strlen(t.text);
    if (len == 2) {
        if (const char* p = std::strchr(kLetters, t.text[0]); p && *p) {
            t.factor *= kLetterFactor[p - kLetters];
            t.text += 1;
            return;
        }
    }
    if (len == 3 && t.text[0] == 'D' && t.text[1] == 'K') {
        t.factor *= 10.0f;
        t.text += 2;
        return;
    }
    static const struct {
        const char* word;
        float factor;
    } kWords[] = {{"ATTO", 1e-18f}, {"FEMTO", 1e-15f}, {"PICO", 1e-12f}, {"NANO", 1e-9f},
                  {"MICRO", 1e-6f}, {"MILLI", 1e-3f},  {"CENTI", 1e-2f}, {"DECI", 1e-1f},
                  {"DECA", 10.0f},  {"KILO", 1e3f},    {"MYRIA", 1e4f},  {"MEGA", 1e6f},
                  {"GIGA", 1e9f},   {"TERA", 1e12f}};
    for (const auto& w : kWords) {
        const std::size_t wl = std::strlen(w.word);
        if (std::strncmp(t.text, w.word, wl) == 0) {
            t.factor *= w.factor;
            t.text += wl;
            return;
        }
    }
}

void post_token(const char* token)
{
    nml_err_param_string(1, token);
    nml_err_post(kTerminal, 12114);
}

// An expression stands for SI units when it is a prefix of "SI" in any case:
// empty, "S", "s", "Si", "SI". Callers rely on the short forms.
bool is_si(const char* expr)
{
    if (expr[0] == '\0') return true;
    if (upper(expr[0]) != 'S') return false;
    return expr[1] == '\0' || (upper(expr[1]) == 'I' && expr[2] == '\0');
}

bool same_dimension(const int a[5], const int b[5])
{
    for (int i = 0; i < 5; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Parses one side of a conversion: factor 1 for SI; false after an error.
bool side(const char* expr, int exponents[5], float* factor)
{
    for (int i = 0; i < 5; ++i) exponents[i] = 0;
    *factor = 1.0f;
    if (is_si(expr)) return true;
    l_c3nit(expr, exponents, factor);
    return nml_err_type_at_level(1) == 0;
}

}  // namespace

int l_unit_name_match(const char* a, const char* b)
{
    for (; *a; ++a, ++b)
        if (upper(*a) != upper(*b)) return 1;
    return 0;
}

char* l_unit_cut_token(char* text)
{
    if (char* p = std::strpbrk(text, "*/^")) *p = '\0';
    return text;
}

void l_c3nit(const char* unit, int exponents[5], float* factor)
{
    nml_err_push_name("l_c3nit");
    for (int i = 0; i < 5; ++i) exponents[i] = 0;
    *factor = 1.0f;
    char buf[kUnitBuffer];
    const std::size_t len = std::strlen(unit);
    if (len >= kUnitBuffer) {
        post_token(unit);
        nml_err_pop_name("l_c3nit");
        return;
    }
    for (std::size_t i = 0; i <= len; ++i) buf[i] = upper(unit[i]);

    Token tokens[kMaxTokens];
    int count = 0;
    char separator = '*';
    char* next = buf;
    for (;;) {
        char* text = next;
        const std::size_t cut = std::strcspn(text, "*/^");
        const char following = text[cut];
        l_unit_cut_token(text);
        if (separator == '^') {
            // The first separator is never '^', so a token precedes it.
            tokens[count - 1].exponent *= std::atoi(text);
        } else {
            if (count == kMaxTokens) {
                post_token(unit);
                nml_err_pop_name("l_c3nit");
                return;
            }
            tokens[count++] = Token{text, separator == '/' ? -1 : 1, 1.0f};
        }
        if (following == '\0') break;
        separator = following;
        next = text + cut + 1;
    }

    for (int t = 0; t < count; ++t) strip_prefix(tokens[t]);
    for (int t = 0; t < count; ++t) {
        Token& tok = tokens[t];
        const UnitEntry* u = find_unit(tok.text);
        if (!u) {
            // An empty token (as in "^2" or "m/") is named by the whole text.
            post_token(*tok.text ? tok.text : unit);
            break;
        }
        tok.factor *= u->factor;
        for (int b = 0; b < 5; ++b) exponents[b] += tok.exponent * u->exponents[b];
        if (tok.exponent == 1 || tok.factor == 1.0f) *factor *= tok.factor;
        else *factor *= pow_int(tok.factor, tok.exponent);
    }
    nml_err_pop_name("l_c3nit");
}

void l_cunit(float x, const char* from, float* result, const char* to)
{
    nml_err_push_name("l_cunit");
    *result = kFloatMachine[5];
    int ef[5];
    int et[5];
    float ff = 1.0f;
    float ft = 1.0f;
    if (!side(from, ef, &ff) || !side(to, et, &ft)) {
        nml_err_pop_name("l_cunit");
        return;
    }
    if (is_si(from) || is_si(to) || same_dimension(ef, et)) {
        *result = x * ff / ft;
    } else {
        // Mass and force are bridged through standard gravity, either way.
        ef[0] += 1;
        ef[2] -= 2;
        if (same_dimension(ef, et)) {
            nml_err_post(kWarning, 12113);
            *result = x * kStandardGravity * ff / ft;
        } else {
            ef[0] -= 1;
            ef[2] += 2;
            et[0] += 1;
            et[2] -= 2;
            if (same_dimension(ef, et)) {
                nml_err_post(kWarning, 12113);
                *result = x * ff / (ft * kStandardGravity);
            } else {
                nml_err_param_string(1, from);
                nml_err_param_string(2, to);
                nml_err_post(kTerminal, 12112);
            }
        }
    }
    nml_err_pop_name("l_cunit");
}

void l_constant(const char* name, const char* unit, float* result)
{
    nml_err_push_name("l_constant");
    char key[kNameBuffer];
    std::size_t n = 0;
    bool fits = true;
    for (const char* p = name; *p; ++p) {
        if (*p == ' ' || *p == '_') continue;
        if (n + 1 == kNameBuffer) {
            fits = false;
            break;
        }
        key[n++] = upper(*p);
    }
    key[n] = '\0';
    const ConstantEntry* c = fits ? find_constant(key) : nullptr;
    if (!c) {
        nml_err_param_string(1, name);
        nml_err_post(kTerminal, 12111);
        *result = kFloatMachine[5];
    } else if (unit) {
        l_cunit(c->value, c->unit, result, unit);
    } else {
        *result = c->value;
    }
    nml_err_pop_name("l_constant");
}

}  // namespace nml::detail
