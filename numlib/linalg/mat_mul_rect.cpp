// The product of up to three matrices and vectors written as an expression
// such as "trans(x)*A*y", in single precision.
#include "numlib/linalg/nml_linalg.h"

#include "numlib/core/entry_frame.h"
#include "numlib/core/matrix_kernels.h"
#include "numlib/core/option_reader.h"
#include "numlib/linalg/work_size.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

using namespace nml::detail;

namespace {

constexpr int kOperands = 4;  // A, B, x, y
constexpr int kTransposed = 8;
const char* const kNames[kOperands] = {"A", "B", "x", "y"};

struct Operand {
    int rows = 0;
    int cols = 0;
    int cd = 0;  // column dimension, the column count unless given
    const float* a = nullptr;
    bool given = false;
    bool cd_given = false;
};

// An operand as it appears in the expression: transposed or not.
struct Coded {
    const Operand* op;
    bool trans;
    int rows() const { return trans ? op->cols : op->rows; }
    int cols() const { return trans ? op->rows : op->cols; }
};

struct Request {
    Operand ops[kOperands];
    float* result = nullptr;
    bool user_result = false;
    int result_cd = -1;
};

void post_null(const char* array, const char* option)
{
    nml_err_param_string(1, array);
    nml_err_param_string(2, option);
    nml_err_post(NML_TERMINAL, 104);
}

void l_mat_mul_rect_parse(OptionReader& in, Request& r)
{
    static const char* const kArrayNames[kOperands] = {"A", "B", "X", "Y"};
    static const char* const kOptionNames[kOperands] = {"NML_A_MATRIX", "NML_B_MATRIX", "NML_X_VECTOR",
                                                        "NML_Y_VECTOR"};
    for (int code = in.Next_Code(); code > 0; code = in.Next_Code()) {
        switch (code) {
        case NML_A_MATRIX:
        case NML_B_MATRIX:
        case NML_X_VECTOR:
        case NML_Y_VECTOR: {
            const int k = code - NML_A_MATRIX;
            Operand& o = r.ops[k];
            o.rows = in.Int();
            o.cols = k < 2 ? in.Int() : 1;
            if (k >= 2) o.cd = 1, o.cd_given = true;
            o.a = static_cast<const float*>(in.Pointer());
            o.given = true;
            if (o.a == nullptr) post_null(kArrayNames[k], kOptionNames[k]);
            break;
        }
        case NML_A_COL_DIM: r.ops[0].cd = in.Int(), r.ops[0].cd_given = true; break;
        case NML_B_COL_DIM: r.ops[1].cd = in.Int(), r.ops[1].cd_given = true; break;
        case NML_RESULT_COL_DIM: r.result_cd = in.Int(); break;
        case NML_RETURN_USER:
            r.result = static_cast<float*>(in.Pointer());
            r.user_result = true;
            if (r.result == nullptr) post_null("ans", "NML_RETURN_USER");
            break;
        default:
            // Taken to have no value; the next word is read as a code.
            nml_err_param_int(1, code);
            nml_err_param_int(2, in.Code_Position());
            nml_err_post(NML_TERMINAL, 103);
            break;
        }
    }
}

// Splits the expression into operand codes (1..4, +8 when transposed);
// the count, or 0 when it is malformed.
int l_mat_mul_rect_expr(const char* expression, int codes[3])
{
    if (expression == nullptr) return 0;
    int count = 0;
    const char* p = expression;
    for (;;) {
        const char* star = std::strchr(p, '*');
        const std::size_t len = star != nullptr ? static_cast<std::size_t>(star - p) : std::strlen(p);
        if (count == 3) return 0;
        char name = 0;
        int trans = 0;
        if (len == 1) {
            name = p[0];
        } else if (len == 8 && std::strncmp(p, "trans(", 6) == 0) {
            name = p[6];
            trans = kTransposed;
        }
        const char* const at = name != 0 ? std::strchr("ABxy", name) : nullptr;
        if (at == nullptr) return 0;
        codes[count++] = static_cast<int>(at - "ABxy") + 1 + trans;
        if (star == nullptr) return count;
        p = star + 1;
    }
}

// result(:, 0..cols(q)-1) := op(p) * op(q), the result zero-filled first
// up to its column dimension.
void product(const Coded& p, const Coded& q, float* result, int result_cd)
{
    const int rows = p.rows();
    std::memset(result, 0, static_cast<std::size_t>(rows) * static_cast<std::size_t>(result_cd) * sizeof(float));
    // p's stored array read column-major is its transpose.
    const char* trans = p.trans ? "N" : "T";
    const int m = p.op->cols;
    const int n = p.op->rows;
    for (int v = 0; v < q.cols(); ++v) {
        const Index qcd = q.op->cd;
        const float* x = q.trans ? q.op->a + v * qcd : q.op->a + v;
        const int incx = q.trans ? 1 : q.op->cd;
        gemv<float>("SGEMV ", trans, m, n, 1.0F, p.op->a, p.op->cd, x, incx, 0.0F, result + v, result_cd);
    }
}

bool conform(const Coded* c, int count)
{
    for (int k = 0; k + 1 < count; ++k) {
        if (c[k].cols() != c[k + 1].rows()) return false;
    }
    return true;
}

void post_shapes(const Coded* c, int count)
{
    int slot = 1;
    for (int k = 0; k < count; ++k) {
        nml_err_param_int(slot++, c[k].rows());
        nml_err_param_int(slot++, c[k].cols());
    }
    nml_err_post(NML_TERMINAL, count == 2 ? 1079 : 1080);
}

// Allocates n floats, posting TERMINAL 200 on failure.
float* allocate(std::size_t count)
{
    float* p = allocate_array<float>(count);
    if (p == nullptr) nml_err_post(NML_TERMINAL, 200);
    return p;
}

bool dimensions_ok(Request& r)
{
    for (int k = 0; k < kOperands; ++k) {
        Operand& o = r.ops[k];
        if (!o.given) continue;
        if (o.rows < 1 || o.cols < 1) {
            nml_err_param_int(1, o.rows < 1 ? o.rows : o.cols);
            nml_err_post(NML_TERMINAL, 1010);
            return false;
        }
        if (k >= 2) continue;
        if (!o.cd_given) o.cd = o.cols;
        if (o.cd < o.cols) {
            nml_err_param_string(1, kNames[k]);
            nml_err_param_int(1, o.cols);
            nml_err_param_int(2, o.cd);
            nml_err_post(NML_TERMINAL, 1024);
            return false;
        }
    }
    return true;
}

// The product into the caller's or a new array; after an error the
// caller's array or NULL.
float* l_mat_mul_rect_eval(const char* expression, const Request& r, const int* codes, int count)
{
    Coded c[3];
    for (int k = 0; k < count; ++k) {
        const Operand& o = r.ops[(codes[k] & 7) - 1];
        if (!o.given) {
            nml_err_param_string(1, kNames[(codes[k] & 7) - 1]);
            nml_err_post(NML_TERMINAL, 1090);
            return r.result;
        }
        c[k] = {&o, (codes[k] & kTransposed) != 0};
    }
    const int cols = c[count - 1].cols();
    if (r.result_cd != -1 && r.result_cd < cols) {
        nml_err_param_int(1, r.result_cd);
        nml_err_param_int(2, cols);
        nml_err_param_string(1, expression);
        nml_err_post(NML_TERMINAL, 1095);
        return r.result;
    }
    if (count > 1 && !conform(c, count)) {
        post_shapes(c, count);
        return r.result;
    }
    const int result_cd = r.result_cd != -1 ? r.result_cd : cols;
    const std::size_t size = checked_product(c[0].rows(), result_cd);
    float* result = r.user_result ? r.result : allocate(size);
    if (result == nullptr) return nullptr;
    if (count == 1) {
        // op(P) = op(P) * I, through the one-operand copy.
        std::memset(result, 0, size * sizeof(float));
        const Operand& o = *c[0].op;
        for (int i = 0; i < c[0].rows(); ++i)
            for (int j = 0; j < cols; ++j)
                result[static_cast<Index>(i) * result_cd + j] =
                    c[0].trans ? o.a[static_cast<Index>(j) * o.cd + i] : o.a[static_cast<Index>(i) * o.cd + j];
    } else if (count == 2) {
        product(c[0], c[1], result, result_cd);
    } else {
        // Q*R first, then P times that.
        float* temp = allocate(checked_product(c[1].rows(), cols));
        if (temp == nullptr) {
            if (!r.user_result) Work_Free(result);
            return r.result;
        }
        product(c[1], c[2], temp, cols);
        const Operand qr{c[1].rows(), cols, cols, temp, true};
        product(c[0], Coded{&qr, false}, result, result_cd);
        Work_Free(temp);
    }
    return result;
}

// After an error the result pointer held at that moment: the caller's
// array when one was given, else NULL.
float* l_mat_mul_rect(const char* expression, OptionReader& in)
{
    Request r;
    l_mat_mul_rect_parse(in, r);
    if (nml_err_type_at_level(0) != 0) return r.result;
    if (!dimensions_ok(r)) return r.result;
    int codes[3];
    const int count = l_mat_mul_rect_expr(expression, codes);
    if (count == 0) {
        nml_err_param_string(1, expression != nullptr ? expression : "");
        nml_err_post(NML_TERMINAL, 1078);
        return r.result;
    }
    return l_mat_mul_rect_eval(expression, r, codes, count);
}

}  // namespace

extern "C" float* nml_f_mat_mul_rect(const char* expression, ...)
{
    std::va_list args;
    va_start(args, expression);
    float* result = Entry_Frame("nml_f_mat_mul_rect", static_cast<float*>(nullptr), [&] {
        const int first = va_arg(args, int);
        OptionReader in(first, &args, 2);
        return l_mat_mul_rect(expression, in);
    });
    va_end(args);
    return result;
}
