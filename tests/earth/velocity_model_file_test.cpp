#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "earth/earth_layehs.h"
#include "tests/earth/model_file.h"
#include "tests/support/non_regular_files.h"

namespace {

std::string With_Crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct Expected_Layer {
    double top, thickness, vp, vs, rho;
};

struct Good_File {
    const char* what;
    const char* file_name;
    const char* text;
    const char* name;
    std::vector<Expected_Layer> layers;
};

TEST(LoadModel, ReadsTheFormatsAndTheirDefaults)
{
    const Good_File cases[] = {
        {"format 1, top depths give the thicknesses, closing 10 km", "crust.mod",
         "model of the test area\nnumber of layers=3 format=1\n"
         "0 5.8 3.36 2.72\n20 6.5 3.75 2.92\n35 8.04 4.47 3.32\n",
         "crust",
         {{0, 20, 5.8, 3.36, 2.72}, {20, 15, 6.5, 3.75, 2.92}, {35, 10, 8.04, 4.47, 3.32}}},
        {"format 2, thicknesses give the tops", "m2.txt",
         "number of layers=3 format=2\n10 6.0 3.5\n20 6.5 3.7\n0 8.0 4.5\n", "m2",
         {{0, 10, 6.0, 3.5, 2.75}, {10, 20, 6.5, 3.7, 2.75}, {30, 0, 8.0, 4.5, 2.75}}},
        {"capitals, no format key, comments, blank lines, a remark after the numbers", "a.vel",
         "Layers=2\n\n# upper crust\n 0 6.0 3.5   upper crust\n% lower\n\t\n10 6.6\n", "a",
         {{0, 10, 6.0, 3.5, 2.75}, {10, 10, 6.6, 6.6 / 1.73, 2.75}}},
        {"one layer, short name", "m.x", "layers=1\n0 5.8\n", "",
         {{0, 10, 5.8, 5.8 / 1.73, 2.75}}},
        {"lines after the declared layers are not read", "extra.txt",
         "layers=1 format=2\n5 6\nnot a layer\n", "extra", {{0, 5, 6, 6 / 1.73, 2.75}}},
        {"a count and format written with zero decimals", "dec.txt",
         "number of layers=2.0 format=2.00\n10 6.0 3.5\n0 8.0 4.5\n", "dec",
         {{0, 10, 6.0, 3.5, 2.75}, {10, 0, 8.0, 4.5, 2.75}}},
    };
    Temp_Dir dir;
    for (const Good_File& c : cases) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (crlf ? " (CRLF)" : ""));
            std::string path = Write_Model_File(dir, c.file_name, crlf ? With_Crlf(c.text) : c.text);
            ZQ_Earth_LayEHS model(320000, 320000);
            std::string error;
            ASSERT_EQ(model.LoadModel(path, &error), 1) << error;
            EXPECT_EQ(model.name, c.name);
            ASSERT_EQ(model.GetLayerCount() + 1, static_cast<int>(c.layers.size()));
            for (std::size_t i = 0; i < c.layers.size(); ++i) {
                const ZQ_EarthLayer& got = model.GetLayers()[i];
                const Expected_Layer& want = c.layers[i];
                EXPECT_DOUBLE_EQ(got.top_depth, want.top);
                EXPECT_DOUBLE_EQ(got.thickness, want.thickness);
                EXPECT_DOUBLE_EQ(got.vp, want.vp);
                EXPECT_DOUBLE_EQ(got.vs, want.vs);
                EXPECT_DOUBLE_EQ(got.rho, want.rho);
                EXPECT_EQ(got.vp_top, got.vp);
                EXPECT_EQ(got.vp_bottom, got.vp);
                EXPECT_EQ(got.vs_bottom, got.vs);
                EXPECT_EQ(got.rho_top, got.rho);
                EXPECT_EQ(got.lambda, 320000);
            }
        }
    }
}

TEST(LoadModel, DefaultsFollowTheCountOfNumbers)
{
    Temp_Dir dir;
    ZQ_Earth_LayEHS model(320000, 320000);
    std::string path = Write_Model_File(dir, "q.txt",
                             "layers=3\n0 5.8\n"
                             "10 6 3.5 2.8 500\n"                          // Qp without Qs: both default
                             "30 8 4.6 3.3 600 300 0.1 0.2 0.9\n");        // every field given
    ASSERT_EQ(model.LoadModel(path), 1);
    const ZQ_EarthLayer* l = model.GetLayers();
    EXPECT_EQ(l[0].qp, 1000);
    EXPECT_EQ(l[0].qs, 800);
    EXPECT_EQ(l[0].qs_top, 800);
    EXPECT_EQ(l[0].Eta_k, 0);
    EXPECT_EQ(l[0].Eta_m, 0);
    EXPECT_EQ(l[0].Alfa, 1.0);
    EXPECT_EQ(l[1].rho, 2.8);
    EXPECT_EQ(l[1].qp, 1000);
    EXPECT_EQ(l[1].qs, 800);
    EXPECT_EQ(l[2].qp, 600);
    EXPECT_EQ(l[2].qs_bottom, 300);
    EXPECT_EQ(l[2].Eta_k, 0.1);
    EXPECT_EQ(l[2].Eta_m, 0.2);
    EXPECT_EQ(l[2].Alfa, 0.9);
}

TEST(LoadModel, HeaderKeysBeforeTheLayerCountLineOnly)
{
    Temp_Dir dir;
    ZQ_Earth_LayEHS model(320000, 320000);
    std::string path = Write_Model_File(dir, "h.txt",
                             "# V_Love= 4.0 (no comment handling in the header)\n"
                             "face_elevation=1.25\n"
                             "layers=1 V_Rayl=9\n0 6\n");
    ASSERT_EQ(model.LoadModel(path), 1);
    EXPECT_EQ(model.V_Love, 4.0f);
    EXPECT_EQ(model.V_Rayl, 3.1f);
    EXPECT_EQ(model.surface_elevation, 1.25f);

    // The next file resets the elevation but keeps the surface-wave speeds.
    ASSERT_EQ(model.LoadModel(Write_Model_File(dir, "h2.txt", "layers=1\n0 6\n")), 1);
    EXPECT_EQ(model.surface_elevation, 0.0f);
    EXPECT_EQ(model.V_Love, 4.0f);
}

struct Bad_File {
    const char* what;
    std::string text;
    const char* message;  // what the error must say after the path
};

TEST(LoadModel, RefusesBadFilesNamingFileAndLine)
{
    const std::string endless = "layers=1\n0 5.8" + std::string(5000, 'x') + "\n";
    const char nul[] = "layers=1\n0 5.8\0x\n";
    const std::string nul_in_number(nul, sizeof nul - 1);
    const Bad_File cases[] = {
        {"no layer-count line", "V_Love=4\n0 5.8 3.4\n", ": no layer-count line"},
        {"layer count 0", "a\nlayers=0\n0 5.8\n", ", line 2: layer count 0 is below 1"},
        {"negative layer count", "layers=-3\n", ", line 1: layer count -3 is below 1"},
        // A count or format that is not one would be read as another.
        {"layer count in words", "number of layers=three format=1\n0 5.8\n18 6.5\n40 8\n",
         ", line 1: no whole number after \"layers=\": \"number of layers=three format=1\""},
        {"layer count left out", "x\nlayers= format=1\n0 5.8\n18 6.5\n",
         ", line 2: no whole number after \"layers=\""},
        {"fractional layer count", "layers=2.5\n0 5.8\n18 6.5\n40 8\n", ", line 1: no whole number after \"layers=\""},
        {"format 3", "layers=2 format=3\n0 5.8\n18 6.5\n",
         ", line 1: format 3 is neither 1 (layer tops) nor 2 (thicknesses)"},
        {"format 0", "layers=2 Format=0\n0 5.8\n18 6.5\n", ", line 1: format 0 is neither 1"},
        {"format in words", "layers=2 format=two\n0 5.8\n18 6.5\n", ", line 1: no whole number after \"format=\""},
        {"fewer layer lines than declared", "layers=3\n0 5.8\n# c\n20 6.5\n",
         ": layer line 3 of 3 is missing (the file ends after line 4)"},
        {"end marker before the last layer", "layers=2\n0 5.8\n[END]\n30 8\n",
         ": layer line 2 of 2 is missing (the layers end at the [END] line 3)"},
        {"huge declared count", "layers=2000000000\n0 5.8\n",
         ": layer line 2 of 2000000000 is missing"},
        {"layer line without numbers", "layers=2\n0 5.8\nupper mantle\n",
         ", line 3: layer line holds no number: \"upper mantle\""},
        {"decimal comma", "layers=2 format=2\n10 6,0 3.5\n0 8\n",
         ", line 2: unreadable number in layer line: \"10 6,0 3.5\""},
        // The line is quoted with its control bytes escaped and cut short.
        {"control bytes", "layers=1\n0 5.8\x1b[2J\n", ": unreadable number in layer line: \"0 5.8\\x1B[2J\""},
        {"endless line", endless, ": unreadable number in layer line: \"0 5.8xxx"},
        {"NUL inside a number", nul_in_number, ": unreadable number in layer line: \"0 5.8\\x00x\""},
        {"glued text", "layers=1\n0 5.8km\n", ", line 2: unreadable number in layer line"},
        {"number out of range", "layers=1\n0 1e999\n", ", line 2: unreadable number in layer line"},
        {"depth only", "layers=2\n0 5.8\n20\n", ", line 3: layer line has no P velocity"},
        {"zero P velocity", "layers=1\n0 0 3\n", ", line 2: velocities must be positive"},
        {"zero S velocity", "layers=2 format=2\n1 1.5 0\n0 6\n", ", line 2: velocities must be positive"},
        {"top above the previous top", "layers=3\n0 5.8\n20 6.5\n15 8\n",
         ", line 4: top depth lies above the previous layer's top"},
        {"negative thickness", "layers=2 format=2\n-5 6\n0 8\n", ", line 2: negative thickness: \"-5 6\""},
        // Found by fuzzing: tops near 1e8 km gave negative travel times.
        {"top far below the Earth", "layers=3\n0 6 3.5\n1e8 7 4\n100000005 8 4.5\n",
         ", line 3: layer top lies deeper than the Earth's radius (6371 km): \"1e8 7 4\""},
        {"top just below the Earth", "layers=2\n0 6\n6371.001 8\n",
         ", line 3: layer top lies deeper than the Earth's radius"},
        {"thicknesses adding up below the Earth", "layers=3 format=2\n6000 6\n372 7\n0 8\n",
         ", line 4: layer top lies deeper than the Earth's radius"},
        {"top far above the surface", "layers=2\n-1e8 6\n0 8\n",
         ", line 2: layer top lies higher above the surface than the Earth's radius"},
    };
    Temp_Dir dir;
    for (const Bad_File& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Write_Model_File(dir, "bad.mod", With_Crlf(c.text));
        ZQ_Earth_LayEHS model(320000, 320000);
        model.SetIASPEI91();
        std::string error;
        EXPECT_EQ(model.LoadModel(path, &error), 0);
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_LT(error.size(), path.size() + 200) << error;
        // What the model held before is gone; the caller installs its fallback.
        EXPECT_EQ(model.GetLayers(), nullptr);
    }
}

TEST(LoadModel, MissingFileKeepsTheModel)
{
    Temp_Dir dir;
    ZQ_Earth_LayEHS model(320000, 320000);
    model.SetIASPEI91();
    std::string path = dir.Path() + "none.mod";
    std::string error;
    EXPECT_EQ(model.LoadModel(path, &error), 0);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(model.GetLayerCount(), 21);
    EXPECT_EQ(model.name, "IASPE91: IASPEI91 earth model");
}

// A model named by a FIFO waited for a writer for ever; one on a device was
// read as text. Refused at once, the model kept as a missing one keeps it.
TEST(LoadModel, FifoOrDeviceIsRefusedAndKeepsTheModel)
{
    Temp_Dir dir;
    const Non_Regular_Files files(dir.Path());
    ASSERT_TRUE(files.made);
    for (const auto& input : files.inputs) {
        SCOPED_TRACE(input.path);
        ZQ_Earth_LayEHS model(320000, 320000);
        model.SetIASPEI91();
        std::string error;
        {
            const Fifo_Writer_Guard writer(files.fifo);  // a regression fails here, not hangs
            EXPECT_EQ(model.LoadModel(input.path, &error), 0);
        }
        EXPECT_EQ(error, "cannot open " + input.path + ": " + input.reason);
        EXPECT_EQ(model.GetLayerCount(), 21);
    }
}

TEST(Iaspei91, BuiltInModel)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.surface_elevation = 0.5f;
    model.SetIASPEI91();
    ASSERT_EQ(model.GetLayerCount(), 21);
    const ZQ_EarthLayer* l = model.GetLayers();
    EXPECT_EQ(model.name, "IASPE91: IASPEI91 earth model");
    EXPECT_EQ(model.surface_elevation, 0.5f);
    EXPECT_DOUBLE_EQ(l[2].vp, 8.0425);
    EXPECT_EQ(l[0].thickness, 20);
    EXPECT_EQ(l[21].thickness, 0);
    EXPECT_EQ(l[21].top_depth, 958);
    EXPECT_EQ(l[18].top_depth, 809.5);
    // The published crust and Moho (as the reference travel-time table holds them).
    EXPECT_EQ(l[0].vp, 5.8);
    EXPECT_EQ(l[0].vs, 3.36);
    EXPECT_EQ(l[1].vp, 6.5);
    EXPECT_EQ(l[1].vs, 3.75);
    EXPECT_EQ(l[2].top_depth, 35);
    EXPECT_EQ(l[2].vp_top, 8.04);
    EXPECT_EQ(l[2].vs_top, 4.47);
    // The S jump at 210 km.
    EXPECT_EQ(l[5].vs_bottom, 4.518);
    EXPECT_EQ(l[6].vs_top, 4.522);
    for (int i = 0; i <= 21; ++i) {
        EXPECT_EQ(l[i].qp, 1000);
        EXPECT_EQ(l[i].qs_bottom, 800);
        EXPECT_EQ(l[i].Alfa, 1.0);
        EXPECT_EQ(l[i].mu, 320000);
        if (i < 21) {
            EXPECT_DOUBLE_EQ(l[i].thickness, l[i + 1].top_depth - l[i].top_depth);
        }
    }
}

}  // namespace
