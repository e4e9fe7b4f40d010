// Complex modified Bessel I and K sequences against a table from mpmath
// (gen_cbessel_table.py), the Wronskian, glibc's J0 and Y0, and every
// error outcome of the entries and of the sequence core.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "numlib/core/error_context.h"
#include "numlib/special/cbessel_core.h"
#include "tests/numlib/special/special_test_util.h"

namespace {

using Cx = std::complex<double>;

struct Row {
    double zr, zi, xnu;
    int k;
    double ire, iim, kre, kim;
};

const Row kTable[] = {
    {1.0, 0.0, 0.0, 0, 1.2660658777520083, 0.0, 0.42102443824070833, 0.0},
    {1.0, 0.0, 0.0, 1, 0.56515910399248503, 0.0, 0.60190723019723457, 0.0},
    {1.0, 0.0, 0.0, 2, 0.13574766976703828, 0.0, 1.6248388986351775, 0.0},
    {0.5, 0.20000000298023224, 0.30000001192092896, 0, 0.77360221944648759, 0.11846167436783827, 0.88482549006372876, -0.33929048080703387},
    {0.5, 0.20000000298023224, 0.30000001192092896, 1, 0.13852362048921085, 0.078624720154215187, 1.8513969069958362, -1.2041642910317134},
    {0.5, 0.20000000298023224, 0.30000001192092896, 2, 0.011652002745368645, 0.014393217038825264, 7.0249997915682595, -9.0570146087910746},
    {0.5, 0.20000000298023224, 0.30000001192092896, 3, 0.00044994383292472694, 0.0014365941961983844, 28.834314026813574, -95.321866132539525},
    {0.009999999776482582, 0.0, 0.0, 0, 1.0000250001551328, 0.0, 4.7212447525070019, 0.0},
    {0.009999999776482582, 0.0, 0.0, 1, 0.0050000623884975173, 0.0, 99.973896353942245, 0.0},
    {0.009999999776482582, 0.0, 0.0, 2, 1.2500103608189336e-5, 0.0, 19999.500962459109, 0.0},
    {0.0010000000474974513, 0.0020000000949949026, 1.5, 0, -2.5255241941742225e-6, 2.8008367253189687e-5, -1064.5010304302602, -11805.233272454317},
    {0.0010000000474974513, 0.0020000000949949026, 1.5, 1, -1.1708452775075021e-8, 4.5914657227144461e-9, -14804957.346464009, -5805752.4164603148},
    {0.0010000000474974513, 0.0020000000949949026, 1.5, 2, -2.9844839146979567e-12, -2.6893486130868724e-12, -26416461989.171103, 23804149340.597446},
    {2.9000000953674316, 0.0, 0.5, 0, 4.2447122453601627, 0.0, 0.040495511925621687, 0.0},
    {2.9000000953674316, 0.0, 0.5, 1, 2.8067986593678015, 0.0, 0.054459481095936794, 0.0},
    {2.9000000953674316, 0.0, 0.5, 2, 1.3411275208098224, 0.0, 0.096832904310124433, 0.0},
    {3.0999999046325684, 0.0, 0.5, 0, 5.0194925249955183, 0.0, 0.032067584351704632, 0.0},
    {3.0999999046325684, 0.0, 0.5, 1, 3.4207161963382583, 0.0, 0.042411966718872957, 0.0},
    {3.0999999046325684, 0.0, 0.5, 2, 1.7091219105708995, 0.0, 0.073111424374564141, 0.0},
    {1.899999976158142, 19.5, 0.0, 0, 0.61350785589292547, -0.053301939485811597, 0.0079849512470700047, -0.04155737269841347},
    {1.899999976158142, 19.5, 0.0, 1, 0.58707967731718646, -0.042662286918354842, 0.0069549128077388222, -0.041875446154927027},
    {1.899999976158142, 19.5, 0.0, 2, 0.61203056324422758, 0.0067674194186534464, 0.0037992748752584042, -0.042678532217496823},
    {2.0999999046325684, 19.5, 0.0, 0, 0.74399947983811098, -0.062314774619087989, 0.0067056440626876947, -0.033970986561851565},
    {2.0999999046325684, 19.5, 0.0, 1, 0.72215744259656306, -0.047538820482515916, 0.0058678322919976444, -0.034243690205788815},
    {2.0999999046325684, 19.5, 0.0, 2, 0.74093431287618467, 0.011422560502214471, 0.0032978059072164726, -0.034939813453415056},
    {0.0, 5.0, 0.0, 0, -0.1775967713143383, 0.0, 0.48461835249266671, 0.27896835603119587},
    {0.0, 5.0, 0.0, 1, 0.0, -0.32757913759146522, 0.51456010606331361, 0.23226288250728622},
    {0.0, 5.0, 0.0, 2, -0.046565116277752216, 0.0, 0.5775235054955812, 0.073144313605870429},
    {0.0, -5.0, 0.25, 0, -0.25958434076435058, 0.10752335452427309, 0.48660580163772577, -0.27615495470166805},
    {0.0, -5.0, 0.25, 1, 0.10013234043954774, 0.24174085432131608, 0.52957205503429683, -0.20447372039758812},
    {0.0, -5.0, 0.25, 2, -0.13871391360369254, 0.057457184304499219, 0.58884266183651983, -0.011368927184519635},
    {-1.0, 0.0, 0.0, 0, 1.2660658777520083, 0.0, 0.42102443824070833, -3.9774632605064226},
    {-1.0, 0.0, 0.0, 1, -0.56515910399248503, 0.0, -0.60190723019723457, -1.7754996892121809},
    {-1.0, 0.0, 0.0, 2, 0.13574766976703828, 0.0, 1.6248388986351775, -0.42646388208206074},
    {-1.0, 0.0, 0.699999988079071, 0, -0.45953722923403378, 0.6324987839142133, -0.29542160022594985, -2.8627461563171875},
    {-1.0, 0.0, 0.699999988079071, 1, 0.12833632860704774, -0.17663981634583272, 0.66932149141268058, 0.23531045638941216},
    {-1.0, 0.0, 0.699999988079071, 2, -0.023193715029847972, 0.031923412549803439, -2.5711146550711959, -3.6628017024309503},
    {-2.0, -7.0, 0.4000000059604645, 0, 0.42386810732173293, -1.0122428315780588, -0.22133632117244704, 3.4295959439637838},
    {-2.0, -7.0, 0.4000000059604645, 1, -0.49142914281296938, 0.93661391422037345, -0.62286991320820132, 3.2894429093212335},
    {-2.0, -7.0, 0.4000000059604645, 2, 0.71831394855583223, -0.73154379040622952, -1.3719968828398504, 2.8516878171433612},
    {-2.0, -7.0, 0.4000000059604645, 3, -0.82509060499093455, 0.34872393050795994, -2.1822197393592729, 1.9031165227085331},
    {-40.0, 3.0, 0.0, 0, -14635291176998988.0, -2652015096117023.2, -8331551143170469.5, 45978123244807539.0},
    {-40.0, 3.0, 0.0, 1, 14454724608774702.0, 2605021306858597.7, -8183915800071852.9, 45410856640590203.0},
    {-40.0, 3.0, 0.0, 2, -13926311785537941.0, -2468590576414514.8, -7755306019584832.8, 43750798797046952.0},
    {-0.5, 1.5, -0.4000000059604645, 0, -0.10253965658151158, -0.35429258159617342, -1.2331923863140482, -1.0883235367368042},
    {-0.5, 1.5, -0.4000000059604645, 1, 0.45655736385925728, 0.53969047910603006, -1.2956677541518027, -1.008184001150219},
    {-0.5, 1.5, -0.4000000059604645, 2, -0.38154303143998195, 0.10395443081566393, -1.648124602023792, 0.086521394857510364},
    {-0.5, 1.5, -0.4000000059604645, 3, 0.012777318224803595, -0.12634130305554862, -0.074746935278440476, 2.1008415304446322},
    {3.0, 4.0, 0.0, 0, -3.3924877882755196, -1.3239458916287265, -0.007239051213570155, 0.026510418350267677},
    {3.0, 4.0, 0.0, 1, -3.0683095812730114, -1.5310157285037969, -0.0056734204013233075, 0.028666936579007819},
    {3.0, 4.0, 0.0, 2, -2.1661684556487819, -1.9383611827951789, 0.00057274759539475327, 0.035205977657653012},
    {3.0, 4.0, 0.0, 3, -0.78799756557268159, -1.9869501723773315, 0.017133324145364102, 0.045199247393628623},
    {3.0, 4.0, 0.0, 4, 0.30866195704578708, -1.2642347216332745, 0.056300018477940384, 0.051301444601516083},
    {25.0, 0.0, 0.0, 0, 5774560606.4663103, 0.0, 3.4641615622131144e-12, 0.0},
    {25.0, 0.0, 0.0, 1, 5657865129.8787014, 0.0, 3.5327780731999338e-12, 0.0},
    {25.0, 0.0, 0.0, 2, 5321931396.0760142, 0.0, 3.7467838080691091e-12, 0.0},
    {15.0, 15.0, 2.700000047683716, 0, -140373.3589866579, 209037.27750646356, -9.1704424469041204e-8, -1.8767378487902635e-8},
    {15.0, 15.0, 2.700000047683716, 1, -145971.6459216925, 172848.75757871913, -1.0365406926154293e-7, -1.0299118183345403e-8},
    {15.0, 15.0, 2.700000047683716, 2, -147003.04661416451, 130394.91029619259, -1.1981287773436109e-7, 4.2601764081534856e-9},
    {15.0, 15.0, 2.700000047683716, 3, -140767.76315593212, 85930.73019831622, -1.3986058271108679e-7, 2.8577105842393447e-8},
    {2.0, 30.0, 0.10000000149011612, 0, -0.31234306904722319, -0.43794479714606412, 0.024280818819160572, 0.019149144206537777},
    {2.0, 30.0, 0.10000000149011612, 1, -0.28687072425339546, -0.45457982382790777, 0.024697087523784404, 0.018694125441937979},
    {2.0, 30.0, 0.10000000149011612, 2, -0.2777584455940049, -0.45667634205626328, 0.025765862476341047, 0.01743702736281885},
    {60.0, 10.0, 1.0, 0, -5.1126155942203872e+24, -2.7512102320691e+24, -1.1194118613961573e-27, 8.666195226392349e-28},
    {60.0, 10.0, 1.0, 1, -4.9776916002095074e+24, -2.7051113794740626e+24, -1.1432053691740776e-27, 8.9235538518685444e-28},
    {60.0, 10.0, 1.0, 2, -4.760493853888159e+24, -2.6295564301595339e+24, -1.1839186379351585e-27, 9.3686101107485873e-28},
    {1.0, 500.0, 0.20000000298023224, 0, -0.050295777346948222, 0.0089777507591316395, -0.006090351314691979, 0.019699608280709632},
    {1.0, 500.0, 0.20000000298023224, 1, -0.042441194937571204, 0.019415580507744301, -0.0060627916337264658, 0.019708198155401655},
    {1.0, 500.0, 0.20000000298023224, 2, -0.050388564326996514, 0.0087738474489652626, -0.005995810544274021, 0.019728898762164629},
    {0.009999999776482582, 2.4047999382019043, 0.0, 0, 2.5068457380926124e-6, 0.0051915867653158148, -0.79287325206849128, -0.0016177639129216141},
    {0.009999999776482582, 2.4047999382019043, 0.0, 1, -0.002158721609347677, 0.51917000875527505, -0.80817142961793644, 0.15800633006785945},
    {4.0, -0.5, 3.299999952316284, 0, 2.1904940086652706, -1.5357955319410859, 0.027806652362777821, 0.02272055859860423},
    {4.0, -0.5, 3.299999952316284, 1, 0.82552608109723605, -0.70211652127112257, 0.05666371051018597, 0.054124868659706006},
    {4.0, -0.5, 3.299999952316284, 2, 0.25712798510723892, -0.26791578089268871, 0.13343709465687297, 0.15229283021329661},
    {4.0, -0.5, 3.299999952316284, 3, 0.067238075163918, -0.08692570903477223, 0.35516098864437785, 0.49501302486077199},
    {4.0, -0.5, 3.299999952316284, 4, 0.014886082006543456, -0.024380037393213523, 1.0430698121445453, 1.8252879364086572},
    {4.0, -0.5, 3.299999952316284, 5, 0.0027875240678271596, -0.0059948920178196132, 3.2838178983425443, 7.523396062946386},
    {1.0, 1.0, 10.25, 0, -1.043070116853666e-9, 4.2477542553131601e-9, -2763250.6557298187, -10803654.292222689},
    {1.0, 1.0, 10.25, 1, -2.3462530002512463e-10, 1.4328003810324066e-10, -138631005.12059519, -83150258.594818622},
    {1.0, 1.0, 10.25, 2, -1.5435920232471429e-11, -3.6807986309493852e-12, -2497802467.4541352, 613354744.1227637},
    {1.0, 1.0, 10.25, 3, -4.454939482196457e-13, -7.2020151540437823e-13, -23223115615.929896, 38028525583.222193},
    {10.0, 0.0, -0.30000001192092896, 0, 2802.3624971125946, 0.0, 1.7856607022918958e-5, 0.0},
    {10.0, 0.0, -0.30000001192092896, 1, 2743.8048378124023, 0.0, 1.8200698630585029e-5, 0.0},
    {10.0, 0.0, -0.30000001192092896, 2, 2418.2298263605988, 0.0, 2.0404704787807015e-5, 0.0},
    {0.20000000298023224, 0.0, 0.0, 0, 1.0100250280946617, 0.0, 1.7527038412946387, 0.0},
    {0.20000000298023224, 0.0, 0.0, 1, 0.10050083554065514, 0.0, 4.7759724668294721, 0.0},
    {0.20000000298023224, 0.0, 0.0, 2, 0.0050166876639015657, 0.0, 49.512427797914015, 0.0},
    {0.20000000298023224, 0.0, 0.0, 3, 0.00016708375771323246, 0.0, 995.02451366925663, 0.0},
    {0.20000000298023224, 0.0, 0.0, 4, 4.1750071968509349e-6, 0.0, 29900.247393064999, 0.0},
    {0.20000000298023224, 0.0, 0.0, 5, 8.3472327693236793e-8, 0.0, 1197004.9024143333, 0.0},
    {0.20000000298023224, 0.0, 0.0, 6, 1.3908743808248436e-9, 0.0, 59880144.476271591, 0.0},
    {0.20000000298023224, 0.0, 0.0, 7, 1.9866087284759197e-11, 0.0, 3594005619.9416895, 0.0},
    {0.20000000298023224, 0.0, 0.0, 8, 2.4829161364335703e-13, 0.0, 251640269791.5546, 0.0},
    {0.20000000298023224, 0.0, 0.0, 9, 2.7584892772988345e-15, 0.0, 20134815288965.736, 0.0},
    {0.20000000298023224, 0.0, 0.0, 10, 2.758238588426949e-17, 0.0, 1812384989273816.7, 0.0},
    {0.20000000298023224, 0.0, 0.0, 11, 2.5072997284270418e-19, 0.0, 1.8125863104200658e+17, 0.0},
    {-30.0, -20.0, 0.6000000238418579, 0, 366484719017.50904, -607045023277.54585, -1684317599669.798, 1457963131852.8881},
    {-30.0, -20.0, 0.6000000238418579, 1, -367436155529.47225, 585457835412.97746, -1666203366256.2668, 1392540579144.4563},
    {-30.0, -20.0, 0.6000000238418579, 2, 368173511762.36726, -545722048399.50689, -1629830732630.6832, 1273100889838.0192},
    {0.30000001192092896, -8.0, 5.0, 0, -0.066999872473991213, -0.18965204522436308, -0.23954395443917136, -0.30968883648758101},
    {0.30000001192092896, -8.0, 5.0, 1, -0.34387449031940919, 0.020214226481380077, 0.030404350090738792, -0.43192347438403014},
    {0.30000001192092896, -8.0, 5.0, 2, -0.017405334227786297, 0.32429989499661639, 0.40913929101102658, -0.2884079340224686},
    {0.30000001192092896, -8.0, 5.0, 3, 0.22399398592057919, 0.029378492674816562, 0.56122153993702652, 0.26416463947505134},
    {1.000000013351432e-10, 0.0, 0.0, 0, 1.0, 0.0, 23.141782432247437, 0.0},
    {1.000000013351432e-10, 0.0, 0.0, 1, 5.0000000667571598e-11, 0.0, 9999999866.4856822, 0.0},
    {1.000000013351432e-10, 0.0, 0.0, 2, 1.2500000333785801e-21, 0.0, 1.9999999465942732e+20, 0.0},
    {9.999999717180685e-10, -1.999999943436137e-09, 0.30000001192092896, 0, 0.0021732342770808801, -0.00074959821741491593, 685.36255709709014, 236.40013526089081},
    {9.999999717180685e-10, -1.999999943436137e-09, 0.30000001192092896, 1, 2.5924531423348701e-13, -1.960025607969005e-12, 25508331775.889701, 192855881099.10429},
    {9.999999717180685e-10, -1.999999943436137e-09, 0.30000001192092896, 2, -7.9582734330344758e-22, -5.38807859454907e-22, -1.8730579083455916e+20, 1.268137279678716e+20},
    {-9.999999960041972e-13, 0.0, 0.25, 0, 0.00065600389667843738, 0.00065600389667843738, 1524.3797317145975, -1524.3826462631175},
    {-9.999999960041972e-13, 0.0, 0.25, 1, -2.6240155762287007e-16, -2.6240155762287007e-16, -762190597539992.07, 762190597539992.07},
    {1.999999987845058e-08, 9.99999993922529e-09, -0.30000001192092896, 0, 185.33420043771303, -25.946475651179614, 359.83809973446089, -50.379196940373464},
    {1.999999987845058e-08, 9.99999993922529e-09, -0.30000001192092896, 1, 2.8329634347892959e-6, 9.531517899775671e-7, 226494.79966622122, -76204.274676425942},
    {1.999999987845058e-08, 9.99999993922529e-09, -0.30000001192092896, 2, 1.3861103188255048e-14, 1.3939020644632021e-14, 10549988975180.309, -10609293656386.904},
    {0.0, -9.999999717180685e-10, 1.7000000476837158, 0, -8.897935638858171e-17, -4.5337238164680031e-17, -2624179944310193.8, 1337086218095361.2},
    {0.0, -9.999999717180685e-10, 1.7000000476837158, 1, -8.3957844595872162e-27, 1.6477657833452175e-26, -4.5460933976110085e+24, -8.9222123132533576e+24},
    {-2.999999892949745e-08, -9.99999993922529e-09, 0.5, 0, 2.2727644989141461e-5, -0.0001400540550511723, 1128.9489773334172, 6956.8973070884009},
    {-2.999999892949745e-08, -9.99999993922529e-09, 0.5, 1, -6.9412328911474006e-13, 1.3247816843655992e-12, -103437446400.12195, -197417428023.76735},
    {-2.999999892949745e-08, -9.99999993922529e-09, 0.5, 2, 6.8143029387048439e-21, -6.5604432527647091e-21, 1.5231893645401005e+19, 1.466444547471108e+19},
};

Cx Wide(cplx_f v) { return {v.re, v.im}; }

// Single precision's unit roundoff: errors are counted in units of it.
constexpr double kEps = 0x1p-24;

bool Neumann_Region(Cx z)
{
    return std::abs(z) < 3 || (std::fabs(z.real()) < 2 && std::fabs(z.imag()) < 20);
}

// The backward recurrence fixes each I member relative to the pair it forms
// with the next one (near a zero of I_nu only that pair's size is kept);
// K below |z| = 3 comes from a series whose terms exceed K by about
// exp(2|Re z|).
double Tolerance_K(Cx z) { return Neumann_Region(z) ? 8 + 4 * std::exp(2 * std::fabs(z.real())) : 16; }
constexpr double kToleranceI = 16;

struct Worst {
    double i = 0, k_fraction = 0, k_series = 0;
};

// Checks one sequence of the table (rows first .. first + n - 1).
void Check_Sequence(const Row* rows, std::size_t n, Worst& worst)
{
    const Row& r = rows[0];
    SCOPED_TRACE(testing::Message() << "z = " << r.zr << " + " << r.zi << "i, xnu = " << r.xnu);
    const Cx z{r.zr, r.zi};
    const cplx_f zf{static_cast<float>(r.zr), static_cast<float>(r.zi)};
    const int count = static_cast<int>(n);
    cplx_f* iv = nml_c_bessel_Ix(static_cast<float>(r.xnu), zf, count, 0);
    cplx_f* kv = nml_c_bessel_Kx(static_cast<float>(r.xnu), zf, count, 0);
    ASSERT_NE(iv, nullptr);
    ASSERT_NE(kv, nullptr);
    for (std::size_t k = 0; k < n; ++k) {
        const Cx ref_i{rows[k].ire, rows[k].iim}, ref_k{rows[k].kre, rows[k].kim};
        double scale_i = std::abs(ref_i);
        if (k + 1 < n) scale_i = std::max(scale_i, std::abs(Cx{rows[k + 1].ire, rows[k + 1].iim}));
        const double ei = std::abs(Wide(iv[k]) - ref_i) / scale_i / kEps;
        const double ek = std::abs(Wide(kv[k]) - ref_k) / std::abs(ref_k) / kEps;
        EXPECT_LE(ei, kToleranceI) << "member " << k;
        EXPECT_LE(ek, Tolerance_K(z)) << "member " << k;
        worst.i = std::max(worst.i, ei);
        double& worst_k = Neumann_Region(z) ? worst.k_series : worst.k_fraction;
        worst_k = std::max(worst_k, ek);
    }
    std::free(iv);
    std::free(kv);
}

TEST(ComplexBessel, AgreesWithMpmath)
{
    nml_test::ErrorCapture capture;
    Worst worst;
    const std::size_t rows = std::size(kTable);
    for (std::size_t first = 0; first < rows;) {
        std::size_t n = 1;
        while (first + n < rows && kTable[first + n].k != 0) ++n;
        Check_Sequence(&kTable[first], n, worst);
        first += n;
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst error in units of 2^-24: I %.3g, K by the fraction %.3g, K by the series %.3g\n",
                worst.i, worst.k_fraction, worst.k_series);
}

// I_nu K_{nu+1} + I_{nu+1} K_nu = 1/z, and at z = 5i the Bessel functions
// of the real argument 5 from glibc.
TEST(ComplexBessel, WronskianAndBesselJY)
{
    nml_test::ErrorCapture capture;
    const Cx zs[] = {{0, 5}, {25, 0}, {3, 4}, {-2, -7}, {0.7, 0.1}, {40, -35}};
    for (const Cx z : zs) {
        for (const float xnu : {0.0f, 0.3f, 2.5f}) {
            SCOPED_TRACE(testing::Message() << "z = " << z << ", xnu = " << xnu);
            const cplx_f zf{static_cast<float>(z.real()), static_cast<float>(z.imag())};
            cplx_f* iv = nml_c_bessel_Ix(xnu, zf, 2, 0);
            cplx_f* kv = nml_c_bessel_Kx(xnu, zf, 2, 0);
            ASSERT_NE(iv, nullptr);
            ASSERT_NE(kv, nullptr);
            const Cx a = Wide(iv[0]) * Wide(kv[1]), b = Wide(iv[1]) * Wide(kv[0]);
            // Relative to the terms: reflected K carries a large multiple of I.
            const double size = (std::abs(a) + std::abs(b)) * std::abs(z);
            EXPECT_LE(std::abs((a + b) * z - 1.0) / size / kEps, Tolerance_K(z));
            std::free(iv);
            std::free(kv);
        }
    }
    cplx_f* iv = nml_c_bessel_Ix(0, {0, 5}, 1, 0);
    cplx_f* kv = nml_c_bessel_Kx(0, {0, 5}, 1, 0);
    const Cx k0 = -M_PI / 2 * Cx{y0(5.0), j0(5.0)};
    EXPECT_LE(std::abs(Wide(kv[0]) - k0) / std::abs(k0) / kEps, 4);
    EXPECT_LE(std::abs(Wide(iv[0]) - j0(5.0)) / std::fabs(j0(5.0)) / kEps, 4);
    std::free(iv);
    std::free(kv);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(ComplexBessel, CallerArrayAndAddressVariants)
{
    nml_test::ErrorCapture capture;
    float xnu = 0;
    cplx_f z{1, 0};
    cplx_f mine[3];
    // A code after the pointer is not read.
    EXPECT_EQ(nml_c_bessel_Ix(xnu, z, 3, NML_RETURN_USER, mine, 10261, 0), mine);
    EXPECT_NEAR(mine[0].re, 1.26606588, 1e-6);
    EXPECT_NEAR(mine[1].re, 0.565159104, 1e-6);
    EXPECT_NEAR(mine[2].re, 0.135747669, 1e-6);
    EXPECT_EQ(nml_c_bessel_Kx(xnu, z, 3, NML_RETURN_USER, mine, NML_RETURN_USER, nullptr, 0), mine);
    EXPECT_NEAR(mine[0].re, 0.421024438, 1e-6);
    EXPECT_NEAR(mine[1].re, 0.601907230, 1e-6);
    EXPECT_TRUE(capture.posted().empty());

    const cplx_f zc{-2, 3};
    for (const bool k : {false, true}) {
        float order = 0.3f;
        cplx_f arg = zc;
        cplx_f* by_value = k ? nml_c_bessel_Kx(order, zc, 2, 0) : nml_c_bessel_Ix(order, zc, 2, 0);
        cplx_f* by_address = k ? nml_c_bessel_Kx_adr(&order, &arg, 2, 0) : nml_c_bessel_Ix_adr(&order, &arg, 2, 0);
        ASSERT_NE(by_value, nullptr);
        ASSERT_NE(by_address, nullptr);
        for (int j = 0; j < 2; ++j) EXPECT_TRUE(nml_cplx_equal_f(by_value[j], by_address[j]));
        std::free(by_value);
        std::free(by_address);
    }
}

int g_allocations = 0;
int g_fail_at = 0;  // the allocation that fails (1-based), 0 for none
void* Counting(std::size_t bytes)
{
    return ++g_allocations == g_fail_at ? nullptr : std::malloc(bytes);
}

struct CountedHeap {
    explicit CountedHeap(int fail_at)
    {
        g_allocations = 0;
        g_fail_at = fail_at;
        nml::special::Set_Cbessel_Allocator(Counting);
    }
    ~CountedHeap() { nml::special::Set_Cbessel_Allocator(nullptr); }
};

using Entry = cplx_f* (*)(float, cplx_f, int, ...);
cplx_f* Ix_Adr(float xnu, cplx_f z, int n, int code) { return nml_c_bessel_Ix_adr(&xnu, &z, n, code, 0); }
cplx_f* Kx_Adr(float xnu, cplx_f z, int n, int code) { return nml_c_bessel_Kx_adr(&xnu, &z, n, code, 0); }

TEST(ComplexBessel, EntryErrors)
{
    struct Public {
        const char* name;
        cplx_f* (*call)(float, cplx_f, int, int);
    };
    const Public publics[] = {
        {"nml_c_bessel_Ix", [](float x, cplx_f z, int n, int c) { return nml_c_bessel_Ix(x, z, n, c, 0); }},
        {"nml_c_bessel_Kx", [](float x, cplx_f z, int n, int c) { return nml_c_bessel_Kx(x, z, n, c, 0); }},
        {"nml_c_bessel_Ix_adr", Ix_Adr},
        {"nml_c_bessel_Kx_adr", Kx_Adr},
    };
    for (const Public& p : publics) {
        SCOPED_TRACE(p.name);
        nml_test::ErrorCapture capture;
        const CountedHeap heap(0);
        EXPECT_EQ(p.call(0, {1, 0}, 3, 10261), nullptr);
        ASSERT_TRUE(Posted(capture, NML_TERMINAL, 11001, p.name, 0));
        EXPECT_EQ(capture.posted().back().ints[1], 10261);
        EXPECT_EQ(capture.posted().back().ints[2], 3);
        for (const int n : {0, -3}) {
            EXPECT_EQ(p.call(0, {1, 0}, n, 0), nullptr);
            ASSERT_TRUE(Posted(capture, NML_TERMINAL, 14000, p.name, 0));
            EXPECT_EQ(capture.posted().back().ints[1], n);
        }
        EXPECT_EQ(g_allocations, 0);
    }
}

TEST(ComplexBessel, AllocationFailures)
{
    nml_test::ErrorCapture capture;
    cplx_f mine[2] = {{7, 7}, {7, 7}};
    {
        const CountedHeap heap(1);
        EXPECT_EQ(nml_c_bessel_Ix(0, {1, 0}, 2, 0), nullptr);
        ASSERT_TRUE(Posted(capture, NML_TERMINAL, 200, "nml_c_bessel_Ix", 0));
    }
    {
        // The K work array: a new result array is freed, the caller's
        // comes back as it was.
        const CountedHeap heap(2);
        EXPECT_EQ(nml_c_bessel_Kx(0, {1, 0}, 2, 0), nullptr);
        ASSERT_TRUE(Posted(capture, NML_TERMINAL, 201, "nml_c_bessel_Kx", 0));
        EXPECT_EQ(capture.posted().back().strings[1], "n");
        EXPECT_EQ(capture.posted().back().ints[1], 2);
        g_allocations = 0;
        g_fail_at = 1;
        EXPECT_EQ(nml_c_bessel_Kx(0, {1, 0}, 2, NML_RETURN_USER, mine, 0), mine);
        ASSERT_TRUE(Posted(capture, NML_TERMINAL, 201, "nml_c_bessel_Kx", 0));
        EXPECT_EQ(mine[1].re, 7);
    }
    {
        // The core's constants, built again by the next call.
        nml::special::Drop_Cbessel_Cell();
        const CountedHeap heap(1);
        EXPECT_EQ(nml_c_bessel_Ix(0, {1, 0}, 2, NML_RETURN_USER, mine, 0), mine);
        ASSERT_TRUE(Posted(capture, NML_TERMINAL, 200, "C3IS ", 0));
    }
    capture.clear();
    cplx_f* iv = nml_c_bessel_Ix(0, {1, 0}, 2, 0);
    ASSERT_NE(iv, nullptr);
    EXPECT_NEAR(iv[1].re, 0.565159104, 1e-6);
    std::free(iv);
    EXPECT_TRUE(capture.posted().empty());
}

bool All_Nan(const cplx_f* v, int from, int to)
{
    for (int k = from; k < to; ++k) {
        if (!std::isnan(v[k].re) || !std::isnan(v[k].im)) return false;
    }
    return true;
}

TEST(ComplexBessel, OutcomesOfTheCore)
{
    struct Case {
        float xnu;
        cplx_f z;
        int n;
        int type, code;
        int computed;  // members that hold values
    };
    const Case cases[] = {
        {-0.5f, {1, 0}, 3, NML_TERMINAL, 14001, 0},
        {0, {80, 0}, 3, NML_WARNING, 14003, 0},          // exp(-80) underflows
        {-0.4f, {1e-4f, 0}, 3, NML_WARNING, 14003, 0},   // order shifted above the lowest
        {0, {1, 0}, 20000, NML_WARNING, 14003, 0},       // start index beyond the bound
        {0, {1, 0}, 60, NML_FATAL, 14004, 24},           // I_24(1) below tiny/eps
        {0, {-3e5f, 1e5f}, 2, NML_WARNING, 14003, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " n " << c.n);
        nml_test::ErrorCapture capture;
        for (const bool k : {false, true}) {
            cplx_f* lib = k ? nml_c_bessel_Kx(c.xnu, c.z, c.n, 0) : nml_c_bessel_Ix(c.xnu, c.z, c.n, 0);
            ASSERT_TRUE(Posted(capture, c.type, c.code, "C3IS ", 0));
            EXPECT_EQ(lib == nullptr, c.type > NML_WARNING);
            std::vector<cplx_f> mine(static_cast<std::size_t>(c.n));
            cplx_f* got = k ? nml_c_bessel_Kx(c.xnu, c.z, c.n, NML_RETURN_USER, mine.data(), 0)
                            : nml_c_bessel_Ix(c.xnu, c.z, c.n, NML_RETURN_USER, mine.data(), 0);
            EXPECT_EQ(got, mine.data());
            if (c.code == 14001) {
                EXPECT_EQ(capture.posted().back().reals[1], -0.5);
                // I members are marked with the largest float, K members NaN.
                if (k) EXPECT_TRUE(All_Nan(got, 0, c.n));
                else EXPECT_EQ(mine[0].re, static_cast<float>(nml_amach(2)));
            } else {
                EXPECT_TRUE(All_Nan(got, c.computed, c.n));
            }
            if (c.code == 14004) {
                EXPECT_EQ(capture.posted().back().ints[1], c.computed);
                EXPECT_NEAR(got[0].re, k ? 0.421024438 : 1.26606588, 1e-6);
            }
            std::free(lib);
        }
    }
    nml_test::ErrorCapture capture;
    cplx_f* iv = nml_c_bessel_Ix(-0.49f, {1, 0}, 1, 0);
    ASSERT_NE(iv, nullptr);
    EXPECT_NEAR(iv[0].re, 1.23780313, 1e-6);  // I_-0.49(1), mpmath
    std::free(iv);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(ComplexBessel, ArgumentTooLarge)
{
    nml_test::ErrorCapture capture;
    cplx_f mine[2];
    // Reflected into the right half-plane before the check.
    EXPECT_EQ(nml_c_bessel_Ix(0, {-0x1p52f, 0}, 2, NML_RETURN_USER, mine, 0), mine);
    ASSERT_TRUE(Posted(capture, NML_TERMINAL, 14002, "C3IS ", 0x1p51));
    const auto& w = nml::detail::Context().params.complexes[1];
    EXPECT_EQ(w[0], 0x1p52);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(mine[1].re, static_cast<float>(nml_amach(2)));
    EXPECT_EQ(nml_c_bessel_Kx(0, {0x1p51f, 0x1p40f}, 2, 0), nullptr);
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 14002, "C3IS ", 0x1p51));
}

TEST(ComplexBessel, CoreRejectsAnEmptySequence)
{
    nml_test::ErrorCapture capture;
    const cplx_f z{1, 0};
    const float xnu = 0;
    const int n = 0;
    nml::special::C3IS(&z, &xnu, &n, nullptr, nullptr, true);
    ASSERT_TRUE(Posted(capture, NML_TERMINAL, 14000, "C3IS ", 0));
    EXPECT_EQ(capture.posted().back().ints[1], 0);
}

// NaN in gives NaN out; z = 0 gives the limits along the positive real
// axis; orders and arguments beyond int range compute nothing, with a
// warning, instead of overflowing an index.
TEST(ComplexBessel, NanZeroAndHugeArguments)
{
    nml_test::ErrorCapture capture;
    const float nan = std::nanf("");
    for (const auto& [xnu, z] : {std::pair<float, cplx_f>{nan, {1, 0}}, {0, {nan, 0}}, {0, {1, nan}}}) {
        cplx_f* iv = nml_c_bessel_Ix(xnu, z, 2, 0);
        cplx_f* kv = nml_c_bessel_Kx(xnu, z, 2, 0);
        EXPECT_TRUE(All_Nan(iv, 0, 2));
        EXPECT_TRUE(All_Nan(kv, 0, 2));
        std::free(iv);
        std::free(kv);
    }
    cplx_f* iv = nml_c_bessel_Ix(0, {0, 0}, 2, 0);
    cplx_f* kv = nml_c_bessel_Kx(0, {0, 0}, 2, 0);
    EXPECT_EQ(iv[0].re, 1);
    EXPECT_EQ(iv[1].re, 0);
    EXPECT_EQ(kv[0].re, INFINITY);
    EXPECT_EQ(kv[1].re, INFINITY);
    std::free(iv);
    std::free(kv);
    EXPECT_TRUE(capture.posted().empty());

    for (const auto& [xnu, z] : {std::pair<float, cplx_f>{1e30f, {1, 0}}, {0, {1, 1e12f}}}) {
        capture.clear();
        cplx_f* r = nml_c_bessel_Kx(xnu, z, 2, 0);
        EXPECT_TRUE(Posted(capture, NML_WARNING, 14003, "C3IS ", 0));
        EXPECT_TRUE(All_Nan(r, 0, 2));
        std::free(r);
    }
}

// The by-address entries with a NULL order or argument post the error
// for a missing argument.
TEST(CBessel, AddressEntriesRefuseNull)
{
    float xnu = 0.5F;
    cplx_f z{1.0F, 0.5F};
    struct Case {
        cplx_f* (*entry)(float*, cplx_f*, int, ...);
        bool null_order;
        const char* argument;
    };
    for (const Case& c : {Case{nml_c_bessel_Ix_adr, true, "xnu"}, Case{nml_c_bessel_Ix_adr, false, "z"},
                          Case{nml_c_bessel_Kx_adr, true, "xnu"}, Case{nml_c_bessel_Kx_adr, false, "z"}}) {
        SCOPED_TRACE(c.argument);
        nml_test::ErrorCapture capture;
        cplx_f* r = c.entry(c.null_order ? nullptr : &xnu, c.null_order ? &z : nullptr, 3, 0);
        EXPECT_EQ(r, nullptr);
        ASSERT_EQ(capture.posted().size(), 1u);
        EXPECT_EQ(capture.posted()[0].code, 150);
        EXPECT_EQ(capture.posted()[0].strings[1], c.argument);
    }
}

// A fault writing the caller's array frees the sequence's work array.
TEST(CBessel, FaultInTheCallersArrayFreesTheWorkArray)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 6000;  // a work array of 48 kB, on the heap proper
    cplx_f z{1.0F, 0.5F};
    std::free(nml_c_bessel_Kx(0.5F, z, n, 0));
    const std::size_t before = mallinfo2().uordblks;
    auto* bad = reinterpret_cast<cplx_f*>(8);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(nml_c_bessel_Kx(0.5F, z, n, NML_RETURN_USER, bad, 0), nullptr);
    EXPECT_TRUE(capture.has(NML_TERMINAL, 511));
    EXPECT_LT(mallinfo2().uordblks, before + sizeof(cplx_f) * n);
}

}  // namespace
