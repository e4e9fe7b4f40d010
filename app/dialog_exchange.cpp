// Exchange between the dialog's members and its controls, with the
// validation messages of the dialog framework.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <variant>

#include "app/dialog_fields.h"
#include "app/dialog_model.h"

namespace {

using Member = std::variant<std::string*, int*, float*, std::int16_t*, std::uint32_t*>;

Member Member_Of(CQuorvelDlg& d, int id)
{
    switch (id) {
    case 1001: return &d.m_strMatchLocInp;
    case 1003: return &d.m_strStatus;
    case 1005: return &d.m_bAutoClose;
    case 1006: return &d.m_fTimeBeforeP;
    case 1007: return &d.m_fTimeAfterP;
    case 1008: return &d.m_fTaper;
    case 1039: return &d.m_fCCDetect;
    case 1012: return &d.m_strOutPath;
    case 1018: return &d.m_strTemplPath;
    case 1020: return &d.m_fTimeShift;
    case 1021: return &d.m_fTimeWindow;
    case 1022: return &d.m_bEW;
    case 1023: return &d.m_bNS;
    case 1024: return &d.m_bUD;
    case 1027: return &d.m_nMaxEvents;
    case 1028: return &d.m_nNumRefSta;
    case 1032: return &d.m_strCC2DtInp;
    case 1044: return &d.m_strFrom;
    case 1045: return &d.m_strTo;
    case 1047: return &d.m_nSamplingRate;
    case 1048: return &d.m_fBandFL;
    case 1049: return &d.m_fBandFH;
    case 1051: return &d.m_fTimeZone;
    case 1052: return &d.m_strRunRange;
    case 1055: return &d.m_fIIRfL;
    case 1056: return &d.m_fIIRfH;
    case 1040: return &d.m_fCCRepEvt;
    case 1057: return &d.m_strMMDD;
    case 1033: return &d.m_nNumTemplates;
    case 1060: return &d.m_nRangeFrom;
    case 1061: return &d.m_nRangeTo;
    case 1062: return &d.m_fMagMin;
    default: return &d.m_fMagMax;  // 1063, the last of the table
    }
}

// Numbers as the framework writes them: floats with 6 significant digits.
std::string Format_Real(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole decimal number: optional blanks, sign, digits, blanks.
bool Parse_Integer(const std::string& text, long long* out)
{
    const std::string t(Trim(text));
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    if (i == t.size()) return false;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    errno = 0;
    *out = std::strtoll(t.c_str(), nullptr, 10);
    return errno == 0;
}

// A finite float, blanks around it allowed.
bool Parse_Real(const std::string& text, float* out)
{
    const std::string t(Trim(text));
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
    *out = static_cast<float>(v);
    return true;
}

// A message that gives no range names its field, which the message box may
// hide.
std::string Named(int id, const std::string& message) { return Field_Name(id) + ": " + message; }

std::string Between(const char* what, const std::string& lo, const std::string& hi)
{
    return std::string("Enter ") + what + " between " + lo + " and " + hi + ".";
}

}  // namespace

void CQuorvelDlg::Field_Range(int id, double* min, double* max) const
{
    const Field_Spec* spec = Find_Field_Spec(id);
    *min = spec ? spec->min : 0;
    *max = spec ? spec->max : 0;
    // The template count lands in the event maximum: never refuse it.
    if (id == IDC_MAX_EVENTS && m_nNumTemplates > *max) *max = m_nNumTemplates;
}

bool CQuorvelDlg::DoDataExchange(bool save)
{
    for (const Field_Spec& f : Dialog_Field_Specs()) {
        const Member m = Member_Of(*this, f.id);
        if (!save) {
            if (auto s = std::get_if<std::string*>(&m)) window_.Set_Text(f.id, **s);
            else if (auto c = std::get_if<int*>(&m)) window_.Set_Check(f.id, **c);
            else if (auto r = std::get_if<float*>(&m)) window_.Set_Text(f.id, Format_Real(**r));
            else if (auto i = std::get_if<std::int16_t*>(&m)) window_.Set_Text(f.id, std::to_string(**i));
            else window_.Set_Text(f.id, std::to_string(*std::get<std::uint32_t*>(m)));
            continue;
        }
        std::string message;
        double lo = 0, hi = 0;
        Field_Range(f.id, &lo, &hi);
        if (auto s = std::get_if<std::string*>(&m)) {
            std::string text = window_.Get_Text(f.id);
            if (f.max_chars > 0 && text.size() > static_cast<std::size_t>(f.max_chars))
                message = Named(f.id, "Enter no more than " + std::to_string(f.max_chars) + " characters.");
            else
                **s = std::move(text);
        } else if (auto c = std::get_if<int*>(&m)) {
            **c = window_.Get_Check(f.id);
        } else if (auto r = std::get_if<float*>(&m)) {
            float v = 0;
            if (!Parse_Real(window_.Get_Text(f.id), &v))
                message = Named(f.id, "Enter a number.");
            else if (f.ranged && (v < static_cast<float>(lo) || v > static_cast<float>(hi)))
                message = Between("a number", Format_Real(lo), Format_Real(hi));
            else
                **r = v;
        } else {
            const bool is16 = std::holds_alternative<std::int16_t*>(m);
            const long long type_lo = is16 ? std::numeric_limits<std::int16_t>::min() : 0;
            const long long type_hi = is16 ? std::numeric_limits<std::int16_t>::max()
                                           : static_cast<long long>(std::numeric_limits<std::uint32_t>::max());
            long long v = 0;
            if (!Parse_Integer(window_.Get_Text(f.id), &v))
                message = Named(f.id, "Enter an integer.");
            else if (f.ranged && (v < static_cast<long long>(lo) || v > static_cast<long long>(hi)))
                message = Between("an integer", std::to_string(static_cast<long long>(lo)),
                                  std::to_string(static_cast<long long>(hi)));
            else if (v < type_lo || v > type_hi)
                message = Named(f.id, "Enter an integer.");
            else if (is16)
                *std::get<std::int16_t*>(m) = static_cast<std::int16_t>(v);
            else
                *std::get<std::uint32_t*>(m) = static_cast<std::uint32_t>(v);
        }
        if (!message.empty()) {
            window_.Message_Box(message);
            window_.Focus(f.id);
            return false;
        }
    }
    return true;
}
